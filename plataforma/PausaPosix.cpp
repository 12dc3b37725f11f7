// There is no "pause" command here, so this does in-process what it does on the Windows console:
// show the prompt, wait for one key without echo or Enter, end the line. No child process, no shell.
// Signals are held back but inside its one wait; their handlers only note that they came, and the
// code after the wait acts on them.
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
// Signals that stop the job (Ctrl+Z, and reading or setting the terminal from the background), and the
// one that continues it.
const int kSenalesDeTrabajo[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};

// All that the handlers write: for each signal, when it last came (a count of arrivals; 0, not since
// the wait last acted on it).
volatile std::sig_atomic_t llegadas[NSIG];
volatile std::sig_atomic_t ultimaLlegada = 0;

void Anotar(int senal)
{
    ultimaLlegada = ultimaLlegada + 1;
    llegadas[senal] = ultimaLlegada;
}

struct sigaction accionesPrevias[NSIG];
sigset_t mascaraPrevia;    // the signal mask the pause found
sigset_t mascaraDeEspera;  // that mask with every handled signal let in, SIGCONT included
struct termios ajustesOriginales;
bool ajustesPuestos = false;    // the wait's settings are in force
bool salidaEnTerminal = false;  // the output goes where the shell writes its job lines
int avisoFallido = 0;           // the errno of a prompt shown again that could not be written

// Calls 'funcion' with each signal the pause handles (or leaves ignored, as the caller set it).
template <typename Funcion> void ParaCadaSenal(Funcion funcion)
{
    for (const int senal : kSenalesDeFin) {
        funcion(senal);
    }
    for (int senal = SIGRTMIN; senal <= SIGRTMAX; ++senal) {
        funcion(senal);
    }
    for (const int senal : kSenalesDeTrabajo) {
        funcion(senal);
    }
}

void Instalar(int senal, void (*manejador)(int))
{
    struct sigaction accion {};
    accion.sa_handler = manejador;
    sigfillset(&accion.sa_mask);
    sigaction(senal, &accion, nullptr);
}

// A signal the caller chose to ignore stays ignored, as at every other point of the run; a job is
// continued whatever SIGCONT's action is, so that one is always handled. Every signal is held back
// first, so that none comes between two steps of the code that acts.
void InstalarManejadores()
{
    sigset_t todas;
    sigfillset(&todas);
    sigprocmask(SIG_BLOCK, &todas, &mascaraPrevia);
    mascaraDeEspera = mascaraPrevia;
    ParaCadaSenal([](int senal) {
        sigaction(senal, nullptr, &accionesPrevias[senal]);
        if (accionesPrevias[senal].sa_handler != SIG_IGN || senal == SIGCONT) {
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

// Takes the wait's settings; false if they are not in force.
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
    ajustesPuestos = tcsetattr(STDIN_FILENO, TCSANOW, &espera) == 0 || ajustesPuestos;
    return ajustesPuestos;
}

void RestaurarTerminal()
{
    if (ajustesPuestos && TerminalNuestro()) {
        tcsetattr(STDIN_FILENO, TCSANOW, &ajustesOriginales);
    }
    ajustesPuestos = false;
}

// Holds back or lets in ('como', SIG_BLOCK or SIG_UNBLOCK) the one signal 'senal'.
void CambiarMascara(int como, int senal)
{
    sigset_t sola;
    sigemptyset(&sola);
    sigaddset(&sola, senal);
    sigprocmask(como, &sola, nullptr);
}

// Takes a stop as the system would have: the terminal put back first, for the shell to find it as it
// was, then the signal's own action, on the whole job ('alTrabajo') or on us. Returns whether we were
// stopped and continued, SIGCONT being then pending.
bool Detener(int senal, bool alTrabajo)
{
    RestaurarTerminal();
    Instalar(senal, SIG_DFL);
    static_cast<void>(alTrabajo ? kill(0, senal) : raise(senal));
    CambiarMascara(SIG_UNBLOCK, senal);
    CambiarMascara(SIG_BLOCK, senal);
    Instalar(senal, Anotar);
    sigset_t pendientes;
    return sigpending(&pendientes) == 0 && sigismember(&pendientes, SIGCONT) == 1;
}

// Writes the prompt again, where the shell has written its job lines. A write that fails is reported
// once the wait is over; a short one sets no errno, and is still a write that did not happen.
void AvisarOtraVez()
{
    errno = 0;
    if (salidaEnTerminal &&
        write(STDOUT_FILENO, kAviso, sizeof kAviso - 1) != static_cast<ssize_t>(sizeof kAviso - 1)) {
        avisoFallido = errno != 0 ? errno : EIO;
    }
}

// How the wait ended: by a key, by a failed read for the reason 'causa', or by the signal 'senal' that
// is to end the process.
struct Final {
    int causa = 0;
    int senal = 0;
};

// The one wait, and what it acts on, until a key or the end.
Final Esperar()
{
    for (;;) {
        // From the background no key is read: the wait only lets in the signals already there.
        const bool nuestro = TerminalNuestro();
        struct pollfd entrada {};
        entrada.fd = STDIN_FILENO;
        entrada.events = POLLIN;
        const struct timespec enSeguida {
        };
        const int listos = ppoll(&entrada, nuestro ? 1 : 0, nuestro ? nullptr : &enSeguida, &mascaraDeEspera);
        const int causaDeLaEspera = errno;

        // What came. An ending signal first: bash's kill sends a stopped job SIGTERM and SIGCONT
        // together. Of stops and continues, the last to come decides, as for the system.
        int fin = 0;
        int ultima = 0;
        std::sig_atomic_t cuandoUltima = 0;
        for (int senal = 1; senal < NSIG; ++senal) {
            const std::sig_atomic_t cuando = llegadas[senal];
            llegadas[senal] = 0;
            const bool deTrabajo = senal == SIGTSTP || senal == SIGTTIN || senal == SIGTTOU || senal == SIGCONT;
            if (cuando != 0 && !deTrabajo && fin == 0) {
                fin = senal;
            } else if (cuando > cuandoUltima && deTrabajo) {
                ultima = senal;
                cuandoUltima = cuando;
            }
        }
        ultimaLlegada = 0;
        if (fin != 0) {
            return {0, fin};
        }
        if (ultima == SIGCONT) {
            // Back in front after a stop, SIGSTOP's too: the shell has written its lines meanwhile.
            if (TerminalNuestro()) {
                TomarEspera();
                AvisarOtraVez();
            }
        } else if (ultima != 0) {
            // Where the stop stops nothing, as for an orphaned job, the wait just goes on.
            Detener(ultima, false);
            if (TerminalNuestro()) {
                TomarEspera();
            }
        } else if (!nuestro) {
            // A read from the background would stop the job by SIGTTIN, and fail where that stops
            // nothing: SIGTTIN ignored, or an orphaned job.
            if (accionesPrevias[SIGTTIN].sa_handler == SIG_IGN || !Detener(SIGTTIN, true)) {
                return {EIO};
            }
        } else if (listos < 0 && causaDeLaEspera != EINTR) {
            return {causaDeLaEspera};
        } else if (listos > 0) {
            // With VMIN at 1 a terminal read returns nothing only when the terminal has hung up.
            const Lectura lectura = LeerTecla();
            if (lectura != Lectura::Nada) {
                return {lectura == Lectura::Tecla ? 0 : lectura == Lectura::Fin ? EIO : errno};
            }
        }
    }
}

}  // namespace

void Pausar()
{
    std::cout << kAviso << std::flush;

    // Without a person at the keyboard there is no key to wait for, and input is not ours to consume.
    if (isatty(STDIN_FILENO) != 0) {
        salidaEnTerminal = isatty(STDOUT_FILENO) != 0;
        InstalarManejadores();
        // From the background the settings are left alone: the job takes them once continued in front.
        const Final final = !TerminalNuestro() || TomarEspera() ? Esperar() : Final{};
        // Signals still held back take their own course once the terminal and their actions are back.
        RestaurarTerminal();
        ParaCadaSenal([](int senal) { sigaction(senal, &accionesPrevias[senal], nullptr); });
        sigprocmask(SIG_SETMASK, &mascaraPrevia, nullptr);
        if (final.senal != 0) {
            CambiarMascara(SIG_UNBLOCK, final.senal);
            static_cast<void>(raise(final.senal));
        }
        // A failed write or read is reported as anywhere else: the exception that marking the stream
        // bad throws ends the run there.
        if (avisoFallido != 0 || final.causa != 0) {
            errno = avisoFallido != 0 ? avisoFallido : final.causa;
            (avisoFallido != 0 ? static_cast<std::ios&>(std::cout) : std::cin).setstate(std::ios::badbit);
        }
    }

    std::cout << '\n' << std::flush;
}
