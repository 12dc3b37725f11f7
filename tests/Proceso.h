// Test helper: how a process stands, as /proc tells it, and the processes that have a terminal open.
#ifndef ALUMNOS_PRUEBAS_PROCESO_H
#define ALUMNOS_PRUEBAS_PROCESO_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

// A process or thread at one moment; each count is -1 where /proc does not give it (once it is gone).
struct Proceso {
    char estado = 0;            // S asleep, T stopped, Z ended, 0 once gone
    long long cpu = -1;         // processor time used, user and system, in clock ticks
    long long dormidas = -1;    // times it went to sleep of its own accord, as in a read or a poll that waits
    long long lecturas = -1;    // read calls made (the kernel's syscr)
    long long escrituras = -1;  // write calls made, the failed ones included (syscw)
    long long llamada = -1;     // the call it sleeps in, by its number on this instruction set; -1 if none
    long long argumento = -1;   // that call's first argument
    bool sinSenales = false;    // no signal pending that it does not block (one blocked is not to be taken)
};

// How the process or thread whose folder in /proc is 'ruta' stands.
inline Proceso ProcesoEn(const std::string& ruta)
{
    Proceso proceso;
    std::ifstream stat(ruta + "/stat");
    std::string linea;
    std::getline(stat, linea);
    // The name, second, is in parentheses and may hold anything; the state is the third field, and
    // user and system time the 14th and 15th.
    const std::size_t fin = linea.rfind(") ");
    if (fin == std::string::npos) {
        return proceso;
    }
    std::istringstream campos(linea.substr(fin + 2));
    std::string campo;
    campos >> proceso.estado;
    for (int i = 4; i < 14 && campos >> campo; ++i) {
    }
    long long usuario = 0;
    long long sistema = 0;
    if (campos >> usuario >> sistema) {
        proceso.cpu = usuario + sistema;
    }

    std::ifstream status(ruta + "/status");
    unsigned long long pendientes = 0;
    unsigned long long bloqueadas = 0;
    bool bloqueo = false;
    for (std::string renglon; std::getline(status, renglon);) {
        if (renglon.rfind("voluntary_ctxt_switches:", 0) == 0) {
            proceso.dormidas = std::stoll(renglon.substr(24));
        } else if (renglon.rfind("SigPnd:", 0) == 0 || renglon.rfind("ShdPnd:", 0) == 0) {
            pendientes |= std::stoull(renglon.substr(7), nullptr, 16);
        } else if (renglon.rfind("SigBlk:", 0) == 0) {
            bloqueadas = std::stoull(renglon.substr(7), nullptr, 16);
            bloqueo = true;
        }
    }
    proceso.sinSenales = bloqueo && (pendientes & ~bloqueadas) == 0;

    std::ifstream io(ruta + "/io");
    std::string nombre;
    long long valor = -1;
    while (io >> nombre >> valor) {
        if (nombre == "syscr:") {
            proceso.lecturas = valor;
        } else if (nombre == "syscw:") {
            proceso.escrituras = valor;
        }
    }

    // "running" and no number while it runs, a number and the call's arguments in hex while it sleeps.
    std::ifstream llamada(ruta + "/syscall");
    std::string primero;
    if (llamada >> proceso.llamada >> primero) {
        proceso.argumento = std::strtoll(primero.c_str(), nullptr, 16);
    } else {
        proceso.llamada = -1;
    }
    return proceso;
}

// The same for the process 'pid'.
inline Proceso ProcesoDe(pid_t pid)
{
    return ProcesoEn("/proc/" + std::to_string(pid));
}

// How 'pid' stands, in a line for a report.
inline std::string Describir(pid_t pid)
{
    const Proceso proceso = ProcesoDe(pid);
    if (proceso.estado == 0) {
        return "process " + std::to_string(pid) + " is gone\n";
    }
    return "process " + std::to_string(pid) + ": state " + proceso.estado + ", in call " +
           std::to_string(proceso.llamada) + " (first argument " + std::to_string(proceso.argumento) + "), " +
           std::to_string(proceso.dormidas) + " sleeps, " + std::to_string(proceso.lecturas) + " reads, " +
           std::to_string(proceso.escrituras) + " writes, " + std::to_string(proceso.cpu) + " clock ticks\n";
}

// Conditions to wait for on a process.
inline bool Dormido(pid_t pid)
{
    return ProcesoDe(pid).estado == 'S';
}

inline bool Detenido(pid_t pid)
{
    return ProcesoDe(pid).estado == 'T';
}

// Ended, whether its parent has taken its status yet or not.
inline bool Acabado(pid_t pid)
{
    const char estado = ProcesoDe(pid).estado;
    return estado == 0 || estado == 'Z';
}

// Stopped, having gone to sleep again since it had slept 'dormidas' times: stopped anew once it has run.
inline bool DetenidoOtraVez(pid_t pid, long long dormidas)
{
    const Proceso proceso = ProcesoDe(pid);
    return proceso.estado == 'T' && proceso.dormidas > dormidas;
}

// The first child of 'pid', as the system lists its children; 0 if it has none.
inline pid_t HijoDe(pid_t pid)
{
    std::ifstream hijos("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t hijo = 0;
    hijos >> hijo;
    return hijo;
}

// The value of 'nombre' in the environment 'pid' was started with; "(none)" where it has none.
inline std::string VariableDe(pid_t pid, const std::string& nombre)
{
    std::ifstream entorno("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string variable;
    while (std::getline(entorno, variable, '\0')) {
        if (variable.compare(0, nombre.size() + 1, nombre + "=") == 0) {
            return variable.substr(nombre.size() + 1);
        }
    }
    return "(none)";
}

// Asleep in a write, as on an output that does not move or a full pipe.
inline bool DuermeEscribiendo(pid_t pid)
{
    const Proceso proceso = ProcesoDe(pid);
    return proceso.estado == 'S' && (proceso.llamada == SYS_write || proceso.llamada == SYS_writev);
}

// Asleep in a poll or a select, having gone to sleep again since it had slept 'dormidas' times: as a
// program that waits for room to write does, once it has run.
inline bool DuermeOtraVezEnUnaEspera(pid_t pid, long long dormidas)
{
    const Proceso proceso = ProcesoDe(pid);
    const bool espera = proceso.llamada == SYS_ppoll || proceso.llamada == SYS_pselect6
#ifdef SYS_poll
                        || proceso.llamada == SYS_poll
#endif
        ;
    return proceso.estado == 'S' && proceso.dormidas > dormidas && espera;
}

// What descriptor 'descriptor' of the process at 'ruta' ('/proc/<pid>') refers to; empty if none.
inline std::string DescriptorDe(const std::string& ruta, long long descriptor)
{
    char destino[256];
    const ssize_t n = readlink((ruta + "/fd/" + std::to_string(descriptor)).c_str(), destino, sizeof destino);
    return n > 0 ? std::string(destino, static_cast<std::size_t>(n)) : std::string();
}

// How a process that has a terminal open stands.
struct Reposo {
    bool dormido = false;  // every thread asleep, with no signal pending that it takes
    bool leyendo = false;  // and one of them waits for input: on the terminal, or in a poll or select
};

// How the process at 'ruta' ('/proc/<pid>') stands on 'terminal', the name of the terminal.
inline Reposo ReposoDe(const std::string& ruta, const std::string& terminal)
{
    Reposo reposo;
    std::error_code error;
    std::filesystem::directory_iterator hilos(ruta + "/task", error);
    if (error) {
        return reposo;
    }
    reposo.dormido = ProcesoEn(ruta).sinSenales;
    for (const auto& entrada : hilos) {
        const Proceso hilo = ProcesoEn(entrada.path().string());
        if (hilo.estado != 'S' || !hilo.sinSenales) {
            reposo.dormido = false;
            break;
        }
        // A read names the terminal's descriptor as its first argument; poll and select do not.
        const bool espera = hilo.llamada == SYS_ppoll || hilo.llamada == SYS_pselect6
#ifdef SYS_poll
                            || hilo.llamada == SYS_poll
#endif
#ifdef SYS_select
                            || hilo.llamada == SYS_select
#endif
            ;
        if (espera || (hilo.llamada >= 0 && hilo.argumento >= 0 && hilo.argumento < 65536 &&
                       DescriptorDe(ruta, hilo.argumento) == terminal)) {
            reposo.leyendo = true;
        }
    }
    reposo.leyendo = reposo.leyendo && reposo.dormido;
    return reposo;
}

// The processes other than this one that have 'terminal' open, as their folders in /proc.
inline std::vector<std::string> ProcesosEn(const std::string& terminal)
{
    std::vector<std::string> procesos;
    std::error_code error;
    const std::string propio = std::to_string(getpid());
    for (const auto& entrada : std::filesystem::directory_iterator("/proc", error)) {
        const std::string nombre = entrada.path().filename().string();
        if (nombre.find_first_not_of("0123456789") != std::string::npos || nombre == propio) {
            continue;
        }
        const std::string ruta = "/proc/" + nombre;
        std::error_code sinAcceso;
        const std::filesystem::directory_iterator descriptores(ruta + "/fd", sinAcceso);
        if (std::any_of(begin(descriptores), end(descriptores), [&ruta, &terminal](const auto& descriptor) {
                return DescriptorDe(ruta, std::strtoll(descriptor.path().filename().c_str(), nullptr, 10)) == terminal;
            })) {
            procesos.push_back(ruta);
        }
    }
    return procesos;
}

#endif
