// There is no "pause" command here, so this does in-process what it does on the Windows console:
// show the prompt, wait for one key without echo or Enter, end the line. No child process, no shell.
#include "Pausa.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <iostream>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char kAviso[] = "Presione una tecla para continuar . . . ";

// Read by the signal handlers, so kept in plain static storage.
struct termios ajustesOriginales;
struct termios ajustesEspera;
volatile std::sig_atomic_t ajustesCambiados = 0;  // the wait settings are in force
volatile std::sig_atomic_t enEspera = 0;          // waiting: a job continued in front takes them again
volatile std::sig_atomic_t avisoFallido = 0;      // errno of the prompt shown again on a continue, if it failed
volatile std::sig_atomic_t salidaEnTerminal = 0;  // the prompt is shown again only where the shell wrote its lines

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

struct sigaction accionesPrevias[NSIG];
bool instalada[NSIG];
sigset_t manejadas;  // every signal we handle, blocked while any handler runs

// Sets the handler of one signal (async-signal-safe, so the handlers use it too); keeps the
// previous action in 'previa' when given.
void Instalar(int senal, void (*manejador)(int), int banderas, struct sigaction* previa)
{
    struct sigaction accion {};
    accion.sa_handler = manejador;
    accion.sa_flags = banderas;
    accion.sa_mask = manejadas;
    sigaction(senal, &accion, previa);
}

// Whether the terminal is ours to set: we are its foreground, or it is not our controlling terminal
// and no job control applies. Setting it from the background would stop us, or override the shell.
bool TerminalNuestro()
{
    const pid_t primerPlano = tcgetpgrp(STDIN_FILENO);
    return primerPlano < 0 || primerPlano == getpgrp();
}

// Callers run with the handled signals blocked, so the flag always tells what is in force.
void AplicarEspera()
{
    ajustesCambiados = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &ajustesEspera) != 0) {
        ajustesCambiados = 0;
    }
}

// Takes the wait settings. When they are not in force, the settings that are become the ones to put
// back at the end: after a stop the person may have changed them at the shell.
void TomarEspera()
{
    if (ajustesCambiados == 0) {
        if (tcgetattr(STDIN_FILENO, &ajustesOriginales) != 0) {
            return;
        }
        ajustesEspera = ajustesOriginales;
        ajustesEspera.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        // With flow control on, Ctrl+S would stop the output and the line end after the key would wait.
        ajustesEspera.c_iflag &= ~static_cast<tcflag_t>(IXON);
        ajustesEspera.c_cc[VMIN] = 1;
        ajustesEspera.c_cc[VTIME] = 0;
    }
    AplicarEspera();
}

void RestaurarTerminal()
{
    if (ajustesCambiados != 0 && TerminalNuestro()) {
        tcsetattr(STDIN_FILENO, TCSANOW, &ajustesOriginales);
    }
    ajustesCambiados = 0;
}

// A signal that ends the process: put the terminal back, then let the signal take its default course
// (the handler runs with the signal blocked and SA_RESETHAND has already restored the default).
void AlTerminar(int senal)
{
    const int errnoGuardado = errno;
    enEspera = 0;
    RestaurarTerminal();
    static_cast<void>(raise(senal));
    errno = errnoGuardado;
}

// A stop must not leave the shell a terminal without echo, and a stopped job killed in the background
// must not touch the terminal. The stop is taken here, inside the handler. A job that was continued
// has SIGCONT pending (it is blocked here), and its handler goes on with the wait; one that never
// stopped, as an orphaned job does not, goes on at once and shows nothing.
void AlDetener(int senal)
{
    const int errnoGuardado = errno;
    RestaurarTerminal();
    Instalar(senal, SIG_DFL, 0, nullptr);
    static_cast<void>(raise(senal));
    sigset_t parada;
    sigemptyset(&parada);
    sigaddset(&parada, senal);
    sigprocmask(SIG_UNBLOCK, &parada, nullptr);
    // Stopped and continued: blocked again before the rest, so that another stop arriving meanwhile
    // is taken once this handler has returned, not inside it half-way (or over and over, on its stack).
    sigprocmask(SIG_BLOCK, &parada, nullptr);
    Instalar(senal, AlDetener, 0, nullptr);
    sigset_t pendientes;
    const bool continuado = sigpending(&pendientes) == 0 && sigismember(&pendientes, SIGCONT) == 1;
    if (!continuado && enEspera != 0 && TerminalNuestro()) {
        TomarEspera();
    }
    errno = errnoGuardado;
}

// Continued after a stop, SIGSTOP's too, which no handler sees: a job back in the foreground takes
// the wait settings again and says again that it waits, as the shell has written its job lines
// meanwhile. The SIGTERM of a kill that a continue follows is taken before this: of the signals
// pending together, the lowest-numbered is delivered first.
void AlContinuar(int)
{
    const int errnoGuardado = errno;
    if (enEspera != 0 && TerminalNuestro()) {
        TomarEspera();
        errno = 0;
        if (salidaEnTerminal != 0 &&
            write(STDOUT_FILENO, kAviso, sizeof kAviso - 1) != static_cast<ssize_t>(sizeof kAviso - 1)) {
            // A short write sets no errno; it is still a write that did not happen.
            avisoFallido = errno != 0 ? errno : EIO;
        }
    }
    errno = errnoGuardado;
}

// Calls 'funcion' with each signal the pause handles, the handler for it and the handler's flags.
template <typename Funcion> void ParaCadaSenal(Funcion funcion)
{
    for (const int senal : kSenalesDeFin) {
        funcion(senal, AlTerminar, SA_RESETHAND);
    }
    for (int senal = SIGRTMIN; senal <= SIGRTMAX; ++senal) {
        funcion(senal, AlTerminar, SA_RESETHAND);
    }
    for (const int senal : kSenalesDeParo) {
        funcion(senal, AlDetener, 0);
    }
    funcion(SIGCONT, AlContinuar, 0);
}

// A signal the caller chose to ignore stays ignored, as at every other point of the run.
void InstalarManejadores()
{
    sigemptyset(&manejadas);
    ParaCadaSenal([](int senal, void (*)(int), int) {
        sigaction(senal, nullptr, &accionesPrevias[senal]);
        // A job continues whatever SIGCONT's action is; its handler only takes the wait up again.
        instalada[senal] = accionesPrevias[senal].sa_handler != SIG_IGN || senal == SIGCONT;
        if (instalada[senal]) {
            sigaddset(&manejadas, senal);
        }
    });
    ParaCadaSenal([](int senal, void (*manejador)(int), int banderas) {
        if (instalada[senal]) {
            Instalar(senal, manejador, banderas, nullptr);
        }
    });
}

void RetirarManejadores()
{
    ParaCadaSenal([](int senal, void (*)(int), int) {
        if (instalada[senal]) {
            sigaction(senal, &accionesPrevias[senal], nullptr);
        }
    });
}

// One read of what is there; when standard input was left non-blocking, waits for it with poll.
ssize_t Leer(unsigned char* bytes, std::size_t tamano)
{
    for (;;) {
        const ssize_t leidos = read(STDIN_FILENO, bytes, tamano);
        if (leidos >= 0) {
            return leidos;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return -1;
        }
        struct pollfd entrada {};
        entrada.fd = STDIN_FILENO;
        entrada.events = POLLIN;
        if (poll(&entrada, 1, -1) < 0 && errno != EINTR) {
            return -1;
        }
    }
}

// Whether more of the same key press arrives within a moment.
bool HayMas()
{
    struct pollfd resto {};
    resto.fd = STDIN_FILENO;
    resto.events = POLLIN;
    // A signal that cuts the wait short (a continue, say) is not the end of the key: wait out the rest.
    struct timespec ahora {};
    clock_gettime(CLOCK_MONOTONIC, &ahora);
    const long long hasta = ahora.tv_sec * 1000LL + ahora.tv_nsec / 1000000 + 100;
    for (;;) {
        clock_gettime(CLOCK_MONOTONIC, &ahora);
        const long long queda = hasta - (ahora.tv_sec * 1000LL + ahora.tv_nsec / 1000000);
        const int listos = poll(&resto, 1, queda > 0 ? static_cast<int>(queda) : 0);
        if (listos >= 0 || errno != EINTR) {
            return listos > 0 && (resto.revents & POLLIN) != 0;
        }
    }
}

// How many bytes are still to come of a UTF-8 letter begun at the end of what was read.
std::size_t FaltanDeLaLetra(const unsigned char* bytes, std::size_t leidos)
{
    std::size_t inicio = leidos;
    while (inicio > 0 && leidos - inicio < 3 && (bytes[inicio - 1] & 0xC0U) == 0x80U) {
        --inicio;
    }
    if (inicio == 0) {
        return 0;
    }
    const unsigned char primero = bytes[inicio - 1];
    std::size_t largo = 1;
    if (primero >= 0xC2 && primero <= 0xDF) {
        largo = 2;
    } else if (primero >= 0xE0 && primero <= 0xEF) {
        largo = 3;
    } else if (primero >= 0xF0 && primero <= 0xF4) {
        largo = 4;
    }
    const std::size_t tiene = leidos - inicio + 1;
    return largo > tiene ? largo - tiene : 0;
}

// Reads one key press. A key such as an arrow sends an escape sequence, and a letter such as an
// accented one several bytes; the other bytes are taken too, so that they count as the same press
// and do not spill into the shell after exit. Returns the errno of a read that failed, or 0; the end
// of input is no failure.
int EsperarTecla()
{
    unsigned char bytes[64];
    const ssize_t leidos = Leer(bytes, sizeof bytes);
    if (leidos <= 0) {
        return leidos < 0 ? errno : 0;
    }
    if (bytes[0] == 0x1B) {
        for (int vueltas = 0; vueltas < 16 && HayMas(); ++vueltas) {
            const ssize_t mas = Leer(bytes, sizeof bytes);
            if (mas <= 0) {
                return mas < 0 ? errno : 0;
            }
        }
        return 0;
    }
    // Only the letter's own bytes: one more would be the next key.
    for (std::size_t faltan = FaltanDeLaLetra(bytes, static_cast<std::size_t>(leidos)); faltan > 0 && HayMas();) {
        unsigned char resto[3];
        const ssize_t mas = Leer(resto, faltan);
        if (mas <= 0) {
            return mas < 0 ? errno : 0;
        }
        for (ssize_t i = 0; i < mas; ++i, --faltan) {
            if ((resto[i] & 0xC0U) != 0x80U) {
                return 0;
            }
        }
    }
    return 0;
}

// Marks 'flujo' as failed with the reason 'causa', as its own failed read or write would: the exception
// that this throws ends the run there and is reported the same way.
void Fallar(std::ios& flujo, int causa)
{
    errno = causa;
    flujo.setstate(std::ios::badbit);
}

// Runs 'paso' with every handled signal held until it is done, so no handler sees it half-way.
template <typename Funcion> void SinSenales(Funcion paso)
{
    sigset_t previa;
    sigprocmask(SIG_BLOCK, &manejadas, &previa);
    paso();
    sigprocmask(SIG_SETMASK, &previa, nullptr);
}

}  // namespace

void Pausar()
{
    std::cout << kAviso << std::flush;

    // Without a person at the keyboard there is no key to wait for, and input is not ours to consume.
    if (isatty(STDIN_FILENO) != 0) {
        salidaEnTerminal = isatty(STDOUT_FILENO);
        InstalarManejadores();
        // From the background the settings are left alone: the read stops the job, and it takes them
        // once it is continued in the foreground.
        bool esperar = true;
        SinSenales([&esperar] {
            enEspera = 1;
            if (TerminalNuestro()) {
                TomarEspera();
                esperar = ajustesCambiados != 0;
            }
        });
        const int falloDeLectura = esperar ? EsperarTecla() : 0;
        SinSenales([] {
            enEspera = 0;
            RestaurarTerminal();
            RetirarManejadores();
        });
        // The terminal is back as it was; a failed write or read is reported as anywhere else.
        const int falloDeAviso = avisoFallido;
        avisoFallido = 0;
        if (falloDeAviso != 0) {
            Fallar(std::cout, falloDeAviso);
        }
        if (falloDeLectura != 0) {
            Fallar(std::cin, falloDeLectura);
        }
    }

    std::cout << '\n' << std::flush;
}
