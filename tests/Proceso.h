// Test helper: how a process stands, as /proc tells it, the processes a test started, and whether they
// can still act.
#ifndef ALUMNOS_PRUEBAS_PROCESO_H
#define ALUMNOS_PRUEBAS_PROCESO_H

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Espera.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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
    unsigned long long argumentos[6] = {};  // and all six, as the kernel shows them
    bool sinSenales = false;                // no signal pending that it does not block (one blocked is not to be taken)
    pid_t padre = -1;                       // its parent's id
    pid_t sesion = -1;                      // its session's id: that of the process that made the session
    int hilos = -1;                         // how many threads it has
};

// What /proc's 'stat' tells: the state, the parent and the session, and the processor time.
inline bool LeerStat(const std::string& ruta, Proceso& proceso)
{
    std::ifstream stat(ruta + "/stat");
    std::string linea;
    std::getline(stat, linea);
    // The name, second, is in parentheses and may hold anything; then the state, the parent, the
    // process group and the session; user and system time are the 14th and 15th.
    const std::size_t fin = linea.rfind(") ");
    if (fin == std::string::npos) {
        return false;
    }
    std::istringstream campos(linea.substr(fin + 2));
    std::string campo;
    campos >> proceso.estado >> proceso.padre >> campo >> proceso.sesion;
    for (int i = 7; i < 14 && campos >> campo; ++i) {
    }
    long long usuario = 0;
    long long sistema = 0;
    if (campos >> usuario >> sistema) {
        proceso.cpu = usuario + sistema;
    }
    return true;
}

// What 'status' tells: its sleeps, its threads, and whether a signal it takes is pending.
inline void LeerStatus(const std::string& ruta, Proceso& proceso)
{
    std::ifstream status(ruta + "/status");
    unsigned long long pendientes = 0;
    unsigned long long bloqueadas = 0;
    bool bloqueo = false;
    for (std::string renglon; std::getline(status, renglon);) {
        if (renglon.rfind("voluntary_ctxt_switches:", 0) == 0) {
            proceso.dormidas = std::stoll(renglon.substr(24));
        } else if (renglon.rfind("SigPnd:", 0) == 0 || renglon.rfind("ShdPnd:", 0) == 0) {
            pendientes |= std::stoull(renglon.substr(7), nullptr, 16);
        } else if (renglon.rfind("Threads:", 0) == 0) {
            proceso.hilos = std::stoi(renglon.substr(8));
        } else if (renglon.rfind("SigBlk:", 0) == 0) {
            bloqueadas = std::stoull(renglon.substr(7), nullptr, 16);
            bloqueo = true;
        }
    }
    proceso.sinSenales = bloqueo && (pendientes & ~bloqueadas) == 0;
}

// What 'io' and 'syscall' tell: its reads and writes, and the call it sleeps in.
inline void LeerLlamadas(const std::string& ruta, Proceso& proceso)
{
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
    if (llamada >> proceso.llamada) {
        std::string argumento;
        for (unsigned long long& cada : proceso.argumentos) {
            if (llamada >> argumento) {
                cada = std::strtoull(argumento.c_str(), nullptr, 16);
            }
        }
        proceso.argumento = static_cast<long long>(proceso.argumentos[0]);
    } else {
        proceso.llamada = -1;
    }
}

// How the process or thread whose folder in /proc is 'ruta' stands.
inline Proceso ProcesoEn(const std::string& ruta)
{
    Proceso proceso;
    if (LeerStat(ruta, proceso)) {
        LeerStatus(ruta, proceso);
        LeerLlamadas(ruta, proceso);
    }
    return proceso;
}

// The same for the process 'pid'.
inline Proceso ProcesoDe(pid_t pid)
{
    return ProcesoEn("/proc/" + std::to_string(pid));
}

// The folders in /proc of the threads of the process at 'ruta' ('/proc/<pid>'); none once it is gone.
inline std::vector<std::string> HilosEn(const std::string& ruta)
{
    std::error_code error;
    std::vector<std::string> hilos;
    std::filesystem::directory_iterator carpeta(ruta + "/task", error);
    std::transform(begin(carpeta), end(carpeta), std::back_inserter(hilos),
                   [](const std::filesystem::directory_entry& hilo) { return hilo.path().string(); });
    return hilos;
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

// Every thread stopped: a process with threads of its own (the emulator's) has stopped, and its parent
// is told, only once the last one has.
inline bool Detenido(pid_t pid)
{
    const std::vector<std::string> hilos = HilosEn("/proc/" + std::to_string(pid));
    return !hilos.empty() && std::all_of(hilos.begin(), hilos.end(),
                                         [](const std::string& hilo) { return ProcesoEn(hilo).estado == 'T'; });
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

// Whether 'llamada' is a poll or a select: a wait for input on several descriptors at once.
inline bool EsUnaEspera(long long llamada)
{
    return llamada == SYS_ppoll || llamada == SYS_pselect6
#ifdef SYS_poll
           || llamada == SYS_poll
#endif
#ifdef SYS_select
           || llamada == SYS_select
#endif
        ;
}

// Asleep in a poll or a select, having gone to sleep again since it had slept 'dormidas' times: as a
// program that waits for room to write does, once it has run.
inline bool DuermeOtraVezEnUnaEspera(pid_t pid, long long dormidas)
{
    const Proceso proceso = ProcesoDe(pid);
    return proceso.estado == 'S' && proceso.dormidas > dormidas && EsUnaEspera(proceso.llamada);
}

// A file by the device it is: a terminal's number and the devpts it lives on. Its path cannot tell
// them apart, where a chroot or a container has a devpts of its own: /dev/pts/3 may name two terminals.
struct Dispositivo {
    dev_t sistema = 0;  // the file system that holds it
    dev_t numero = 0;   // the device's own number
    bool valido = false;

    bool operator==(const Dispositivo& otro) const
    {
        return valido && otro.valido && sistema == otro.sistema && numero == otro.numero;
    }
};

inline Dispositivo DispositivoDe(const struct stat& datos)
{
    return {datos.st_dev, datos.st_rdev, S_ISCHR(datos.st_mode)};
}

// The device that descriptor 'descriptor' of the process at 'ruta' ('/proc/<pid>') refers to.
inline Dispositivo DispositivoEn(const std::string& ruta, unsigned long long descriptor)
{
    struct stat datos {};
    if (descriptor >= 65536 || stat((ruta + "/fd/" + std::to_string(descriptor)).c_str(), &datos) != 0) {
        return {};
    }
    return DispositivoDe(datos);
}

// How a process that has a terminal open stands.
struct Reposo {
    bool dormido = false;  // every thread asleep, with no signal pending that it takes
    bool leyendo = false;  // and one of them waits for input: on the terminal, or in a poll or select
};

// How the process at 'ruta' ('/proc/<pid>') stands on the terminal 'terminal'.
inline Reposo ReposoDe(const std::string& ruta, const Dispositivo& terminal)
{
    Reposo reposo;
    const std::vector<std::string> hilos = HilosEn(ruta);
    if (hilos.empty()) {
        return reposo;
    }
    reposo.dormido = ProcesoEn(ruta).sinSenales;
    for (const std::string& rutaDelHilo : hilos) {
        const Proceso hilo = ProcesoEn(rutaDelHilo);
        if (hilo.estado != 'S' || !hilo.sinSenales) {
            reposo.dormido = false;
            break;
        }
        // A read names the terminal's descriptor as its first argument; poll and select do not.
        if (EsUnaEspera(hilo.llamada) || (hilo.llamada >= 0 && DispositivoEn(ruta, hilo.argumentos[0]) == terminal)) {
            reposo.leyendo = true;
        }
    }
    reposo.leyendo = reposo.leyendo && reposo.dormido;
    return reposo;
}

// The processes that 'lider' started as the leader of a session of its own: every process of that
// session, and their descendants that have left it. A process outside it is never among them, whatever
// terminal it has open; the session's id is not reused while any of its processes lives.
inline std::vector<pid_t> ProcesosDe(pid_t lider)
{
    // The leader itself first, also before it has made its session.
    std::vector<pid_t> procesos{lider};
    std::error_code error;
    for (const auto& entrada : std::filesystem::directory_iterator("/proc", error)) {
        const std::string nombre = entrada.path().filename().string();
        if (nombre.find_first_not_of("0123456789") == std::string::npos && nombre != std::to_string(lider) &&
            ProcesoEn(entrada.path().string()).sesion == lider) {
            procesos.push_back(static_cast<pid_t>(std::stol(nombre)));
        }
    }
    for (std::size_t i = 0; i < procesos.size(); ++i) {
        for (const std::string& hilo : HilosEn("/proc/" + std::to_string(procesos[i]))) {
            std::ifstream hijos(hilo + "/children");
            for (pid_t hijo = 0; hijos >> hijo;) {
                if (std::find(procesos.begin(), procesos.end(), hijo) == procesos.end()) {
                    procesos.push_back(hijo);
                }
            }
        }
    }
    return procesos;
}

// Whether 'proceso' sleeps in a poll or a select with no time limit: only what it waits for, or a
// signal, wakes it.
inline bool EsperaSinLimite(const Proceso& proceso)
{
    const long long llamada = proceso.llamada;
    const auto* const argumento = proceso.argumentos;
    return proceso.estado == 'S' &&
           ((llamada == SYS_ppoll && argumento[2] == 0) || (llamada == SYS_pselect6 && argumento[4] == 0)
#ifdef SYS_poll
            || (llamada == SYS_poll && static_cast<int>(argumento[2]) < 0)
#endif
#ifdef SYS_select
            || (llamada == SYS_select && argumento[4] == 0)
#endif
           );
}

// Whether the process 'pid' can act of its own accord no more, until something outside it does: it
// has ended, or is stopped, or it is one thread asleep with no signal to take, waiting for input on
// 'terminal' (where 'sinLimite' says that the terminal's reads have no time limit of their own), in a
// poll or select with no time limit, or for a child. A process of several threads may be woken by any
// of them, and a time limit wakes a sleeper, so neither counts as still. 'marca' takes what changes
// whenever it has run.
inline bool Quieto(pid_t pid, const Dispositivo& terminal, bool sinLimite, std::string& marca)
{
    const std::string ruta = "/proc/" + std::to_string(pid);
    const Proceso proceso = ProcesoEn(ruta);
    marca += std::to_string(pid) + ":" + (proceso.estado != 0 ? proceso.estado : '-') + ":" +
             std::to_string(proceso.dormidas) + ":" + std::to_string(proceso.llamada) + " ";
    if (proceso.estado == 0 || proceso.estado == 'Z' || proceso.estado == 'X') {
        return true;
    }
    if (proceso.estado == 'T' || proceso.estado == 't') {
        return true;
    }
    if (proceso.estado != 'S' || !proceso.sinSenales || proceso.hilos != 1) {
        return false;
    }
    const long long llamada = proceso.llamada;
    const auto* const argumento = proceso.argumentos;
    const bool leeElTerminal =
        sinLimite && (llamada == SYS_read || llamada == SYS_readv) && DispositivoEn(ruta, argumento[0]) == terminal;
    const bool esperaAUnHijo = llamada == SYS_wait4 || llamada == SYS_waitid;
    return leeElTerminal || EsperaSinLimite(proceso) || esperaAUnHijo;
}

// Whether each process of 'procesos' has ended, whether or not its parent has taken its status yet.
inline bool TodosAcabados(const std::vector<pid_t>& procesos)
{
    return std::all_of(procesos.begin(), procesos.end(), [](pid_t pid) {
        const char estado = ProcesoDe(pid).estado;
        return estado == 0 || estado == 'Z' || estado == 'X';
    });
}

// A signal by its name, as SIGTERM; by its number where it has none.
inline std::string NombreDeSenal(int senal)
{
    const char* const nombre = sigabbrev_np(senal);
    return nombre != nullptr ? "SIG" + std::string(nombre) : std::to_string(senal);
}

// How a process ended, by its wait status: "exit status 1", "end by signal SIGTERM".
inline std::string ComoAcabo(int estado)
{
    return WIFEXITED(estado) ? "exit status " + std::to_string(WEXITSTATUS(estado))
                             : "end by signal " + NombreDeSenal(WTERMSIG(estado));
}

// Sends 'senal' to 'pid', noted for the report; true if it was sent.
inline bool Enviar(pid_t pid, int senal)
{
    Bitacora::Anotar("signal " + NombreDeSenal(senal) + " to " + std::to_string(pid));
    return kill(pid, senal) == 0;
}

// A wait status that is an exit with 'codigo'.
inline ::testing::AssertionResult SalioCon(int estado, int codigo)
{
    if (estado >= 0 && WIFEXITED(estado) && WEXITSTATUS(estado) == codigo) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "wait status " << estado << ", not an exit with status " << codigo;
}

// A wait status that is an end by 'senal'.
inline ::testing::AssertionResult MurioPor(int estado, int senal)
{
    if (estado >= 0 && WIFSIGNALED(estado) && WTERMSIG(estado) == senal) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "wait status " << estado << ", not an end by signal " << senal;
}

#endif
