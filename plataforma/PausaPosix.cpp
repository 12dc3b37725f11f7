// There is no "pause" command here, so this does in-process what it does on the Windows console:
// show the prompt, wait for one key without echo or Enter, end the line. No child process, no shell.
// The signals it handles are held back but inside its one wait; their handlers only note that they
// came, and the code after the wait acts on them.
#include "Pausa.h"

#include <cerrno>
#include <csignal>
#include <iostream>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "Tecla.h"

namespace {

const char kAviso[] = "Presione una tecla para continuar . . . ";

// Catchable signals whose default action ends the process; the real-time ones are added at run time.
const int kSenalesDeFin[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// Signals that stop the job: Ctrl+Z, and reading or setting the terminal from the background.
const int kSenalesDeParo[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// All the handlers write: for each signal, when it last came (a count of arrivals; 0, not since the
// wait last acted on it).
volatile std::sig_atomic_t llegadas[NSIG];
volatile std::sig_atomic_t ultimaLlegada = 0;

void Anotar(int senal)
{
    ultimaLlegada = ultimaLlegada + 1;
    llegadas[senal] = ultimaLlegada;
}

struct sigaction accionesPrevias[NSIG];
sigset_t manejadas;        // the signals the pause handles, held back but inside the wait
sigset_t mascaraPrevia;    // the signal mask the pause found
sigset_t mascaraDeEspera;  // that mask with every handled signal let in, SIGCONT included
struct termios ajustesOriginales;
bool ajustesPuestos = false;  // the wait's settings are in force

// Calls 'funcion' with each signal the pause handles.
template <typename Funcion> void ParaCadaSenal(Funcion funcion)
{
    for (const int senal : kSenalesDeFin) {
        funcion(senal);
    }
    for (int senal = SIGRTMIN; senal <= SIGRTMAX; ++senal) {
        funcion(senal);
    }
    for (const int senal : kSenalesDeParo) {
        funcion(senal);
    }
    funcion(SIGCONT);
}

void Instalar(int senal, void (*manejador)(int))
{
    struct sigaction accion {};
    accion.sa_handler = manejador;
    accion.sa_mask = manejadas;
    sigaction(senal, &accion, nullptr);
}

// A signal the caller chose to ignore stays ignored, as at every other point of the run; a job is
// continued whatever SIGCONT's action is, so that one is always handled.
void InstalarManejadores()
{
    sigemptyset(&manejadas);
    ParaCadaSenal([](int senal) {
        sigaction(senal, nullptr, &accionesPrevias[senal]);
        if (accionesPrevias[senal].sa_handler != SIG_IGN || senal == SIGCONT) {
            sigaddset(&manejadas, senal);
        }
    });
    sigprocmask(SIG_BLOCK, &manejadas, &mascaraPrevia);
    mascaraDeEspera = mascaraPrevia;
    ParaCadaSenal([](int senal) {
        if (sigismember(&manejadas, senal) == 1) {
            sigdelset(&mascaraDeEspera, senal);
            Instalar(senal, Anotar);
        }
    });
}

// Whether the terminal is ours to set: we are its foreground, or it is not our controlling terminal
// and no job control applies. Setting it from the background would override the shell.
bool TerminalNuestro()
{
    const pid_t primerPlano = tcgetpgrp(STDIN_FILENO);
    return primerPlano < 0 || primerPlano == getpgrp();
}

// Takes the wait's settings; false if they could not be taken.
bool TomarEspera()
{
    struct termios ahora {};
    if (tcgetattr(STDIN_FILENO, &ahora) != 0) {
        return false;
    }
    // The settings in force are the ones to put back at the end, as the person may have changed them
    // at the shell while the job was stopped; unless they are the wait's own, as a stop that no handler
    // sees (SIGSTOP) leaves them under a shell that does not put its own settings back.
    if (!ajustesPuestos || (ahora.c_lflag & static_cast<tcflag_t>(ICANON | ECHO)) != 0) {
        ajustesOriginales = ahora;
    }
    struct termios espera = ajustesOriginales;
    espera.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With flow control on, Ctrl+S would stop the output and the line end after the key would wait.
    espera.c_iflag &= ~static_cast<tcflag_t>(IXON);
    espera.c_cc[VMIN] = 1;
    espera.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &espera) == 0) {
        ajustesPuestos = true;
    }
    return ajustesPuestos;
}

void RestaurarTerminal()
{
    if (ajustesPuestos && TerminalNuestro()) {
        tcsetattr(STDIN_FILENO, TCSANOW, &ajustesOriginales);
    }
    ajustesPuestos = false;
}

// Takes a stop as the system would have: the terminal put back first, for the shell to find it as it
// was, then the signal's own action, sent to the job ('aTodoElGrupo') or to us. Returns whether we were
// stopped and continued, SIGCONT being then pending.
bool Detener(int senal, bool aTodoElGrupo)
{
    RestaurarTerminal();
    Instalar(senal, SIG_DFL);
    static_cast<void>(aTodoElGrupo ? kill(0, senal) : raise(senal));
    sigset_t sola;
    sigemptyset(&sola);
    sigaddset(&sola, senal);
    sigprocmask(SIG_UNBLOCK, &sola, nullptr);
    sigprocmask(SIG_BLOCK, &sola, nullptr);
    Instalar(senal, Anotar);
    sigset_t pendientes;
    return sigpending(&pendientes) == 0 && sigismember(&pendientes, SIGCONT) == 1;
}

// Writes the prompt again, where the shell has written its job lines; the errno of a write that
// failed, or 0. A short write sets no errno: it is still a write that did not happen.
int AvisarOtraVez()
{
    errno = 0;
    if (isatty(STDOUT_FILENO) == 0 ||
        write(STDOUT_FILENO, kAviso, sizeof kAviso - 1) == static_cast<ssize_t>(sizeof kAviso - 1)) {
        return 0;
    }
    return errno != 0 ? errno : EIO;
}

// How the wait ended: by a key, by the signal 'senal' that is to end the process, or by a failed read
// or write of 'flujo' for the reason 'causa'.
struct Final {
    int senal = 0;
    std::ios* flujo = nullptr;
    int causa = 0;
};

// The one wait and what it acts on, until a key or the end.
Final Esperar()
{
    for (;;) {
        const bool nuestro = TerminalNuestro();
        // From the background no key is read: the wait only lets in the signals already there.
        struct pollfd entrada {};
        entrada.fd = STDIN_FILENO;
        entrada.events = POLLIN;
        const struct timespec enSeguida {
        };
        const int listos = ppoll(&entrada, nuestro ? 1 : 0, nuestro ? nullptr : &enSeguida, &mascaraDeEspera);
        const int causaDeLaEspera = errno;

        // What came, taken in plain code. An ending signal first: bash's kill sends a stopped job
        // SIGTERM and SIGCONT together. A stop undone by a continue after it is no stop, as for the system.
        int fin = 0;
        int paro = 0;
        std::sig_atomic_t cuandoParo = 0;
        std::sig_atomic_t cuandoContinuo = 0;
        for (int senal = 1; senal < NSIG; ++senal) {
            const std::sig_atomic_t cuando = llegadas[senal];
            llegadas[senal] = 0;
            if (cuando == 0) {
                continue;
            }
            if (senal == SIGCONT) {
                cuandoContinuo = cuando;
            } else if (senal == SIGTSTP || senal == SIGTTIN || senal == SIGTTOU) {
                paro = cuando > cuandoParo ? senal : paro;
                cuandoParo = cuando > cuandoParo ? cuando : cuandoParo;
            } else if (fin == 0) {
                fin = senal;
            }
        }
        ultimaLlegada = 0;
        if (fin != 0) {
            return {fin};
        }
        if (cuandoParo > cuandoContinuo) {
            // Where the stop stops nothing, as for an orphaned job, the wait just goes on.
            Detener(paro, false);
            if (TerminalNuestro()) {
                TomarEspera();
            }
            continue;
        }
        if (cuandoContinuo != 0) {
            // Back in front after a stop, SIGSTOP's too: the shell has written its lines meanwhile.
            if (TerminalNuestro()) {
                TomarEspera();
                const int causa = AvisarOtraVez();
                if (causa != 0) {
                    return {0, &std::cout, causa};
                }
            }
            continue;
        }

        if (!nuestro) {
            // A read from the background would stop the job by SIGTTIN, and fail where that stops
            // nothing: SIGTTIN ignored, or an orphaned job.
            if (sigismember(&manejadas, SIGTTIN) == 1 && Detener(SIGTTIN, true)) {
                continue;
            }
            return {0, &std::cin, EIO};
        }
        if (listos < 0) {
            if (causaDeLaEspera == EINTR) {
                continue;
            }
            return {0, &std::cin, causaDeLaEspera};
        }
        switch (LeerTecla()) {
        case Lectura::Tecla:
            return {};
        case Lectura::Nada:
            continue;
        case Lectura::Fin:
            // With VMIN at 1 a terminal read returns nothing only when the terminal has hung up.
            return {0, &std::cin, EIO};
        case Lectura::Fallo:
            return {0, &std::cin, errno};
        }
    }
}

}  // namespace

void Pausar()
{
    std::cout << kAviso << std::flush;

    // Without a person at the keyboard there is no key to wait for, and input is not ours to consume.
    if (isatty(STDIN_FILENO) != 0) {
        InstalarManejadores();
        // From the background the settings are left alone: the job takes them once continued in front.
        const Final final = !TerminalNuestro() || TomarEspera() ? Esperar() : Final{};
        // Signals still held back take their own course once the terminal and their actions are back.
        RestaurarTerminal();
        ParaCadaSenal([](int senal) {
            if (sigismember(&manejadas, senal) == 1) {
                sigaction(senal, &accionesPrevias[senal], nullptr);
            }
        });
        sigprocmask(SIG_SETMASK, &mascaraPrevia, nullptr);
        if (final.senal != 0) {
            sigset_t sola;
            sigemptyset(&sola);
            sigaddset(&sola, final.senal);
            sigprocmask(SIG_UNBLOCK, &sola, nullptr);
            static_cast<void>(raise(final.senal));
        }
        // A failed write or read is reported as anywhere else: the exception that marking the stream
        // bad throws ends the run there.
        if (final.flujo != nullptr) {
            errno = final.causa;
            final.flujo->setstate(std::ios::badbit);
        }
    }

    std::cout << '\n' << std::flush;
}
