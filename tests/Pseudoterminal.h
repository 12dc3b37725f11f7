// Test helper: a command on a fresh pseudo-terminal, driven and watched as a person at it would.
#ifndef ALUMNOS_PRUEBAS_PSEUDOTERMINAL_H
#define ALUMNOS_PRUEBAS_PSEUDOTERMINAL_H

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// How long a condition waited for may take before the test gives up on it: only how long a broken run
// takes to fail, so generous enough that no busy machine outlasts it.
constexpr std::chrono::milliseconds kLimite = std::chrono::seconds(60);

inline bool MismosAjustes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The settings of a wait for one key taken from 'desde': no echo, no line editing, no flow control (so
// that Ctrl+S is a key), and each read returning as soon as one byte is there.
inline termios AjustesDeEsperaDesde(const termios& desde)
{
    termios espera = desde;
    espera.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    espera.c_iflag &= ~static_cast<tcflag_t>(IXON);
    espera.c_cc[VMIN] = 1;
    espera.c_cc[VTIME] = 0;
    return espera;
}

// What a terminal shows of a text: each line end as CR LF, as its ordinary output settings make it.
inline std::string EnPantalla(const std::string& texto)
{
    std::string pantalla;
    for (char c : texto) {
        if (c == '\n') {
            pantalla += '\r';
        }
        pantalla += c;
    }
    return pantalla;
}

// The state letter of a process in /proc (S sleeping, T stopped, Z ended), or 0 once it is gone.
inline char EstadoDe(pid_t proceso)
{
    std::ifstream stat("/proc/" + std::to_string(proceso) + "/stat");
    std::string linea;
    if (!std::getline(stat, linea)) {
        return 0;
    }
    const std::size_t fin = linea.rfind(") ");
    if (fin == std::string::npos || fin + 2 >= linea.size()) {
        return 0;
    }
    return linea[fin + 2];
}

// Waits until 'proceso' is in the state 'estado' (0: gone or ended); false if not within 'limite'.
inline bool LlegaAlEstado(pid_t proceso, char estado, std::chrono::milliseconds limite = kLimite)
{
    const auto hasta = std::chrono::steady_clock::now() + limite;
    for (;;) {
        const char ahora = EstadoDe(proceso);
        if (ahora == estado || (estado == 0 && ahora == 'Z')) {
            return true;
        }
        if (std::chrono::steady_clock::now() > hasta) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// How many times 'proceso' has gone to sleep of its own accord, as in a read or a poll that waits (the
// kernel's voluntary context switches); -1 once it is gone. A process asleep in its wait adds to it only
// once something has woken it and it waits again.
inline long long DormidasDe(pid_t proceso)
{
    std::ifstream status("/proc/" + std::to_string(proceso) + "/status");
    for (std::string linea; std::getline(status, linea);) {
        if (linea.rfind("voluntary_ctxt_switches:", 0) == 0) {
            return std::stoll(linea.substr(24));
        }
    }
    return -1;
}

// How many write calls 'proceso' has made, the failed ones included (the kernel's syscw); -1 once it
// is gone.
inline long long EscriturasDe(pid_t proceso)
{
    std::ifstream io("/proc/" + std::to_string(proceso) + "/io");
    std::string nombre;
    long long valor = -1;
    while (io >> nombre >> valor) {
        if (nombre == "syscw:") {
            return valor;
        }
    }
    return -1;
}

// Whether a process or thread (its folder in /proc) has no signal pending that it does not block: a
// blocked one is not to be taken, as a shell's SIGCHLD while it waits for its job.
inline bool SinSenalesPendientes(const std::string& ruta)
{
    std::ifstream status(ruta + "/status");
    unsigned long long pendientes = 0;
    unsigned long long bloqueadas = 0;
    bool leido = false;
    for (std::string linea; std::getline(status, linea);) {
        if (linea.rfind("SigPnd:", 0) == 0 || linea.rfind("ShdPnd:", 0) == 0) {
            pendientes |= std::stoull(linea.substr(7), nullptr, 16);
        } else if (linea.rfind("SigBlk:", 0) == 0) {
            bloqueadas = std::stoull(linea.substr(7), nullptr, 16);
            leido = true;
        }
    }
    return leido && (pendientes & ~bloqueadas) == 0;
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

// How the process at 'proceso' ('/proc/<pid>') stands on 'terminal', the name of the terminal.
inline Reposo ReposoDe(const std::string& proceso, const std::string& terminal)
{
    Reposo reposo;
    std::error_code error;
    std::filesystem::directory_iterator hilos(proceso + "/task", error);
    if (error) {
        return reposo;
    }
    reposo.dormido = SinSenalesPendientes(proceso);
    for (const auto& entrada : hilos) {
        const std::string hilo = entrada.path().string();
        std::ifstream stat(hilo + "/stat");
        std::string linea;
        std::getline(stat, linea);
        const std::size_t fin = linea.rfind(") ");
        if (fin == std::string::npos || fin + 2 >= linea.size() || linea[fin + 2] != 'S' ||
            !SinSenalesPendientes(hilo)) {
            reposo.dormido = false;
            break;
        }
        // The call it sleeps in and its first argument. A read names the terminal's descriptor there
        // (whatever number the process's instruction set gives the call); poll and select do not.
        std::ifstream llamada(hilo + "/syscall");
        long long numero = -1;
        std::string primero;
        if (llamada >> numero >> primero) {
            const long long descriptor = std::strtoll(primero.c_str(), nullptr, 16);
            const bool espera = numero == SYS_ppoll || numero == SYS_pselect6
#ifdef SYS_poll
                                || numero == SYS_poll
#endif
#ifdef SYS_select
                                || numero == SYS_select
#endif
                ;
            if (espera || (descriptor >= 0 && descriptor < 65536 && DescriptorDe(proceso, descriptor) == terminal)) {
                reposo.leyendo = true;
            }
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

class Pseudoterminal {
public:
    // The terminal, with its ordinary settings (echo, line editing, signals from the keyboard).
    Pseudoterminal()
    {
        if (openpty(&maestro, &esclavo, nullptr, nullptr, nullptr) != 0 || tcgetattr(esclavo, &iniciales) != 0) {
            ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
            return;
        }
        char ruta[256] = "";
        EXPECT_EQ(ttyname_r(esclavo, ruta, sizeof ruta), 0);
        nombre = ruta;
        // Reading what is there never waits; a wait is a poll with its own limit.
        fcntl(maestro, F_SETFL, fcntl(maestro, F_GETFL) | O_NONBLOCK);
    }

    ~Pseudoterminal()
    {
        if (hijo > 0 && !terminado) {
            kill(hijo, SIGKILL);
            waitpid(hijo, nullptr, 0);
        }
        close(maestro);
        close(esclavo);
    }

    Pseudoterminal(const Pseudoterminal&) = delete;
    Pseudoterminal& operator=(const Pseudoterminal&) = delete;

    // Starts 'orden' (searched in PATH) as the session leader on the terminal, its standard streams
    // on it; 'preparar' runs in the child just before, to set up what the command inherits.
    void Arrancar(
        const std::vector<std::string>& orden, const std::function<void()>& preparar = [] {})
    {
        std::vector<char*> argumentos;
        argumentos.reserve(orden.size() + 1);
        std::transform(orden.begin(), orden.end(), std::back_inserter(argumentos),
                       [](const std::string& palabra) { return const_cast<char*>(palabra.c_str()); });
        argumentos.push_back(nullptr);
        hijo = fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            close(maestro);
            setsid();
            ioctl(esclavo, TIOCSCTTY, 0);
            dup2(esclavo, STDIN_FILENO);
            dup2(esclavo, STDOUT_FILENO);
            dup2(esclavo, STDERR_FILENO);
            // A signal that dumps core still ends the process by it, with no file left behind.
            const rlimit sinVolcado{0, 0};
            setrlimit(RLIMIT_CORE, &sinVolcado);
            preparar();
            execvp(argumentos[0], argumentos.data());
            _exit(127);
        }
    }

    // Reads what is shown until 'texto' appears after what was already waited for; false if it does
    // not within 'limite'.
    bool Esperar(const std::string& texto, std::chrono::milliseconds limite = kLimite)
    {
        const auto hasta = std::chrono::steady_clock::now() + limite;
        for (;;) {
            const std::size_t donde = pantalla.find(texto, cursor);
            if (donde != std::string::npos) {
                cursor = donde + texto.size();
                return true;
            }
            const auto queda =
                std::chrono::duration_cast<std::chrono::milliseconds>(hasta - std::chrono::steady_clock::now());
            if (queda.count() <= 0 || !Leer(static_cast<int>(queda.count()))) {
                return false;
            }
        }
    }

    // Adds to 'pantalla' what is shown within 'milisegundos'; false if nothing is.
    bool Leer(int milisegundos)
    {
        return LeerUnaVez(milisegundos) > 0;
    }

    // Adds to 'pantalla' what the terminal has now, all of it: a read that finds nothing first takes in
    // what is still on its way from the command's writes.
    void LeerLoQueHay()
    {
        while (LeerUnaVez(0) > 0) {
        }
    }

    void Teclear(const std::string& teclas)
    {
        ASSERT_EQ(write(maestro, teclas.data(), teclas.size()), static_cast<ssize_t>(teclas.size()));
    }

    // Bytes typed and not yet read by whoever reads the terminal.
    int Pendientes()
    {
        int pendientes = -1;
        EXPECT_EQ(ioctl(esclavo, FIONREAD, &pendientes), 0);
        return pendientes;
    }

    // Takes what was typed and not read by whoever reads the terminal. It is read without line editing:
    // with it, bytes that no line end has ended yet are not there to read or count.
    std::string Sobrantes()
    {
        const termios ahora = Ajustes();
        termios sinEdicion = ahora;
        sinEdicion.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        sinEdicion.c_cc[VMIN] = 0;
        sinEdicion.c_cc[VTIME] = 0;
        EXPECT_EQ(tcsetattr(esclavo, TCSANOW, &sinEdicion), 0);
        std::string sobrantes;
        char bytes[256];
        pollfd pf{esclavo, POLLIN, 0};
        for (ssize_t n = 0; poll(&pf, 1, 0) > 0 && (n = read(esclavo, bytes, sizeof bytes)) > 0;) {
            sobrantes.append(bytes, static_cast<std::size_t>(n));
        }
        EXPECT_EQ(tcsetattr(esclavo, TCSANOW, &ahora), 0);
        return sobrantes;
    }

    // The terminal hangs up, as when its window is closed: the command's reads of it fail.
    void Colgar()
    {
        close(maestro);
        maestro = -1;
    }

    termios Ajustes()
    {
        termios ahora{};
        EXPECT_EQ(tcgetattr(esclavo, &ahora), 0);
        return ahora;
    }

    // Waits until the settings of a wait for one key are in force, taken from 'desde', as they are soon
    // after the prompt; false if they are not within 'limite'.
    bool AjustesDeEspera(const termios& desde, std::chrono::milliseconds limite = kLimite)
    {
        const termios espera = AjustesDeEsperaDesde(desde);
        const auto hasta = std::chrono::steady_clock::now() + limite;
        while (!MismosAjustes(Ajustes(), espera)) {
            if (std::chrono::steady_clock::now() > hasta) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The same, taken from the settings before the command started.
    bool AjustesDeEspera()
    {
        return AjustesDeEspera(iniciales);
    }

    // Waits until echo and line editing are off, whatever else a console of its own (Wine's) sets;
    // false if they are not within 'limite'.
    bool SinEcoNiEdicion(std::chrono::milliseconds limite = kLimite)
    {
        const auto hasta = std::chrono::steady_clock::now() + limite;
        while ((Ajustes().c_lflag & static_cast<tcflag_t>(ICANON | ECHO)) != 0) {
            if (std::chrono::steady_clock::now() > hasta) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The process group that the terminal now serves, the one a shell has put in front.
    pid_t PrimerPlano() const
    {
        return tcgetpgrp(maestro);
    }

    // Waits for the command's end and returns its wait status, -1 if it does not end. Then reads all
    // it wrote: until no process has the terminal open any more, which this one then opens again.
    int Fin(std::chrono::milliseconds limite = kLimite)
    {
        const auto hasta = std::chrono::steady_clock::now() + limite;
        int estado = 0;
        while (waitpid(hijo, &estado, WNOHANG) != hijo) {
            if (std::chrono::steady_clock::now() > hasta) {
                ADD_FAILURE() << "the program did not end";
                return -1;
            }
            // Read as it goes, so that a terminal full of output never holds it.
            LeerUnaVez(10);
        }
        terminado = true;
        if (maestro < 0) {
            return estado;
        }
        close(esclavo);
        while (LeerUnaVez(100) >= 0) {
            if (std::chrono::steady_clock::now() > hasta) {
                ADD_FAILURE() << "the terminal is still open after the program ended";
                break;
            }
        }
        // Its settings and what was typed and not read stay with the terminal while this end is open.
        esclavo = open(nombre.c_str(), O_RDWR | O_NOCTTY);
        EXPECT_GE(esclavo, 0) << std::strerror(errno);
        return estado;
    }

    // Waits until the command surely waits for input (see EsperaEntrada) with nothing typed left
    // unread; true if it does, it has not ended, and nothing more is shown.
    bool SigueEsperando(pid_t lector = 0, long long dormidas = -1, std::chrono::milliseconds limite = kLimite)
    {
        if (!EsperaEntrada(lector, dormidas, limite)) {
            return false;
        }
        const std::size_t visto = pantalla.size();
        LeerLoQueHay();
        return pantalla.size() == visto && waitpid(hijo, nullptr, WNOHANG) == 0;
    }

    // Waits until 'lector' sleeps waiting for input, with no signal pending that it takes, having gone
    // to sleep again since it had slept 'dormidas' times (if not -1); with 'lector' 0, until every process
    // on the terminal sleeps so and one of them waits for input. False if not within 'limite', or 'lector' ends.
    bool EsperaEntrada(pid_t lector, long long dormidas = -1, std::chrono::milliseconds limite = kLimite)
    {
        const std::string propio = lector > 0 ? "/proc/" + std::to_string(lector) : std::string();
        const auto hasta = std::chrono::steady_clock::now() + limite;
        for (;; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
            if (std::chrono::steady_clock::now() > hasta || (lector > 0 && EstadoDe(lector) == 'Z') ||
                (lector > 0 && EstadoDe(lector) == 0)) {
                return false;
            }
            if (dormidas >= 0 && DormidasDe(lector) <= dormidas) {
                continue;
            }
            bool quietos = Pendientes() == 0;
            bool leyendo = false;
            // Looking at one process is quick, which a piece of a key sent next needs.
            for (const std::string& proceso : lector > 0 ? std::vector<std::string>{propio} : ProcesosEn(nombre)) {
                const Reposo reposo = ReposoDe(proceso, nombre);
                quietos = quietos && reposo.dormido;
                leyendo = leyendo || (reposo.leyendo && (lector <= 0 || proceso == propio));
            }
            if (quietos && leyendo) {
                return true;
            }
        }
    }

    int maestro = -1;
    int esclavo = -1;
    termios iniciales{};  // the settings before the command started
    pid_t hijo = -1;
    bool terminado = false;
    std::string pantalla;  // everything shown so far
    std::size_t cursor = 0;
    std::string nombre;  // the terminal's name, as its processes' descriptors show it

private:
    // Adds to 'pantalla' what is shown within 'milisegundos': the count of bytes, 0 if none, -1 once no
    // process has the terminal open any more.
    int LeerUnaVez(int milisegundos)
    {
        if (maestro < 0) {
            return -1;
        }
        char bytes[4096];
        ssize_t n = read(maestro, bytes, sizeof bytes);
        if (n < 0 && errno == EAGAIN && milisegundos > 0) {
            pollfd pf{maestro, POLLIN, 0};
            if (poll(&pf, 1, milisegundos) <= 0) {
                return 0;
            }
            n = read(maestro, bytes, sizeof bytes);
        }
        if (n > 0) {
            pantalla.append(bytes, static_cast<std::size_t>(n));
            return static_cast<int>(n);
        }
        return n < 0 && (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    }
};

#endif
