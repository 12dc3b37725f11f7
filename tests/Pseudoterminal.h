// Test helper: a command on a fresh pseudo-terminal, driven and watched as a person at it would.
#ifndef ALUMNOS_PRUEBAS_PSEUDOTERMINAL_H
#define ALUMNOS_PRUEBAS_PSEUDOTERMINAL_H

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

inline bool MismosAjustes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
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
inline bool LlegaAlEstado(pid_t proceso, char estado, std::chrono::milliseconds limite = std::chrono::seconds(10))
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
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class Pseudoterminal {
public:
    // The terminal, with its ordinary settings (echo, line editing, signals from the keyboard).
    Pseudoterminal()
    {
        if (openpty(&maestro, &esclavo, nullptr, nullptr, nullptr) != 0 || tcgetattr(esclavo, &iniciales) != 0) {
            ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        }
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
    bool Esperar(const std::string& texto, std::chrono::milliseconds limite = std::chrono::seconds(20))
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
        pollfd pf{maestro, POLLIN, 0};
        if (poll(&pf, 1, milisegundos) <= 0) {
            return false;
        }
        char bytes[4096];
        const ssize_t n = read(maestro, bytes, sizeof bytes);
        if (n <= 0) {
            return false;
        }
        pantalla.append(bytes, static_cast<std::size_t>(n));
        return true;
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

    // Waits until the settings of a wait for one key (no echo, no line editing) are in force, as they
    // are soon after the prompt; false if they are not within 'limite'.
    bool AjustesDeEspera(std::chrono::milliseconds limite = std::chrono::seconds(10))
    {
        const auto hasta = std::chrono::steady_clock::now() + limite;
        while ((Ajustes().c_lflag & (ICANON | ECHO)) != 0) {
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

    // Waits for the command's end and returns its wait status, -1 if it does not end.
    int Fin()
    {
        int estado = 0;
        for (int i = 0; i < 200; ++i) {
            const pid_t r = waitpid(hijo, &estado, WNOHANG);
            if (r == hijo) {
                terminado = true;
                return estado;
            }
            Leer(100);
        }
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    // Still running, having shown nothing more for 'milisegundos'.
    bool SigueEsperando(int milisegundos = 300)
    {
        return !Leer(milisegundos) && waitpid(hijo, nullptr, WNOHANG) == 0;
    }

    int maestro = -1;
    int esclavo = -1;
    termios iniciales{};  // the settings before the command started
    pid_t hijo = -1;
    bool terminado = false;
    std::string pantalla;  // everything shown so far
    std::size_t cursor = 0;
};

#endif
