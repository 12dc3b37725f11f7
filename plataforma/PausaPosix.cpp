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

// The pause's state, all of it. The handlers write only the arrivals: for each signal, when it last
// came (a count of arrivals; 0, not since the wait last acted on it), and whether the system sent it.
struct Estado {
    volatile std::sig_atomic_t llegadas[NSIG];
    volatile std::sig_atomic_t ultimaLlegada;
    volatile std::sig_atomic_t delSistema[NSIG];
    struct sigaction accionesPrevias[NSIG];
    sigset_t mascaraPrevia;    // the signal mask the pause found
    sigset_t mascaraDeEspera;  // that mask with every handled signal let in, SIGCONT included
    struct termios ajustesOriginales;
    bool ajustesPuestos;    // the wait's settings are in force
    bool salidaEnTerminal;  // the output goes where the shell writes its job lines
    int avisoFallido;       // the errno of a prompt shown again that could not be written
} estado;

void Anotar(int senal, siginfo_t* info, void* /*contexto*/)
{
    estado.ultimaLlegada = estado.ultimaLlegada + 1;
    estado.llegadas[senal] = estado.ultimaLlegada;
    estado.delSistema[senal] = info != nullptr && info->si_code == SI_KERNEL ? 1 : 0;
}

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

// The same with the handler that notes what came.
void InstalarAnotar(int senal)
{
    struct sigaction accion {};
    accion.sa_sigaction = Anotar;
    accion.sa_flags = SA_SIGINFO;
    sigfillset(&accion.sa_mask);
    sigaction(senal, &accion, nullptr);
}

// Whether the pause takes 'senal': one the caller ignored or held back stays so, as at every other
// point of the run; but a job is continued whatever the caller did with SIGCONT.
bool Tomada(int senal)
{
    return senal == SIGCONT ||
           (estado.accionesPrevias[senal].sa_handler != SIG_IGN && sigismember(&estado.mascaraPrevia, senal) == 0);
}

// Every signal is held back first, so that none comes between two steps of the code that acts.
void InstalarManejadores()
{
    sigset_t todas;
    sigfillset(&todas);
    sigprocmask(SIG_BLOCK, &todas, &estado.mascaraPrevia);
    estado.mascaraDeEspera = estado.mascaraPrevia;
    ParaCadaSenal([](int senal) {
        sigaction(senal, nullptr, &estado.accionesPrevias[senal]);
        if (Tomada(senal)) {
            sigdelset(&estado.mascaraDeEspera, senal);
            InstalarAnotar(senal);
        }
    });
}

// Whether the terminal is ours to set: we are its foreground, or it is not our controlling terminal
// and no job control applies. Setting it from the background would override the shell; one that has
// hung up is nobody's, and only the read that fails is left to tell of it.
bool TerminalNuestro()
{
    const pid_t primerPlano = tcgetpgrp(STDIN_FILENO);
    return primerPlano == getpgrp() || (primerPlano < 0 && errno == ENOTTY);
}

// Puts in 'ajustes' what the wait sets, as 'de' has it: line editing, echo, flow control (with it on,
// Ctrl+S would stop the output and the line end after the key would wait), VMIN and VTIME.
void PonerLoDeLaEspera(struct termios& ajustes, const struct termios& de)
{
    const auto lineaYEco = static_cast<tcflag_t>(ICANON | ECHO);
    ajustes.c_lflag = (ajustes.c_lflag & ~lineaYEco) | (de.c_lflag & lineaYEco);
    ajustes.c_iflag = (ajustes.c_iflag & ~static_cast<tcflag_t>(IXON)) | (de.c_iflag & IXON);
    ajustes.c_cc[VMIN] = de.c_cc[VMIN];
    ajustes.c_cc[VTIME] = de.c_cc[VTIME];
}

// Of what the wait sets, each part of 'ahora' still as the wait sets it cannot be told there from the
// wait's own, and is taken from 'encontrados'; one the person changed (a 'stty echo' typed blind) stays.
void DevolverLoEncontrado(struct termios& ahora, const struct termios& deLaEspera, const struct termios& encontrados)
{
    struct termios espera = ahora;
    PonerLoDeLaEspera(espera, deLaEspera);
    struct termios devueltos = ahora;
    PonerLoDeLaEspera(devueltos, encontrados);
    const auto mezclar = [](tcflag_t& bits, tcflag_t deEspera, tcflag_t devueltas) {
        bits = (bits & (bits ^ deEspera)) | (devueltas & ~(bits ^ deEspera));
    };
    mezclar(ahora.c_lflag, espera.c_lflag, devueltos.c_lflag);
    mezclar(ahora.c_iflag, espera.c_iflag, devueltos.c_iflag);
    for (int i = 0; i < NCCS; ++i) {
        ahora.c_cc[i] = ahora.c_cc[i] == espera.c_cc[i] ? devueltos.c_cc[i] : ahora.c_cc[i];
    }
}

// Takes the wait's settings; false if they are not in force.
bool TomarEspera()
{
    struct termios ahora {};
    if (tcgetattr(STDIN_FILENO, &ahora) != 0) {
        return false;
    }
    struct termios deLaEspera {};
    deLaEspera.c_cc[VMIN] = 1;
    // The settings in force are the ones to put back at the end, as the person may have changed them
    // at the shell while the job was stopped; but a stop no handler sees (SIGSTOP) leaves the wait's in
    // force under a shell that puts none of its own back.
    if (estado.ajustesPuestos) {
        DevolverLoEncontrado(ahora, deLaEspera, estado.ajustesOriginales);
    }
    estado.ajustesOriginales = ahora;
    PonerLoDeLaEspera(ahora, deLaEspera);
    estado.ajustesPuestos = tcsetattr(STDIN_FILENO, TCSANOW, &ahora) == 0 || estado.ajustesPuestos;
    return estado.ajustesPuestos;
}

// Puts back the settings found. From the background they are not ours to set, and the wait's stay in
// force: only a restore that happened makes them no longer the wait's.
void RestaurarTerminal()
{
    if (estado.ajustesPuestos && TerminalNuestro() &&
        tcsetattr(STDIN_FILENO, TCSANOW, &estado.ajustesOriginales) == 0) {
        estado.ajustesPuestos = false;
    }
}

// Takes a stop as the system would have: the terminal put back first, for the shell to find it as it
// was, then the signal's own action. The terminal's own stop of a job that reads it from the background
// may come late: the system looks at the foreground and sends the stop in two steps, and a 'fg' between
// them (the terminal handed over, then the continue) leaves it to come after the continue. So that stop
// is taken only if the terminal is still not ours, looked at once the stop is already held pending: a
// continue after that look discards it, as any stop not yet taken. Returns false if it was dropped.
bool Detener(int senal)
{
    Instalar(senal, SIG_DFL);
    static_cast<void>(raise(senal));
    if ((senal == SIGTTIN || senal == SIGTTOU) && estado.delSistema[senal] != 0 && TerminalNuestro()) {
        // Ignoring a signal discards it where it is pending.
        Instalar(senal, SIG_IGN);
        InstalarAnotar(senal);
        return false;
    }
    RestaurarTerminal();
    sigset_t sola;
    sigemptyset(&sola);
    sigaddset(&sola, senal);
    sigprocmask(SIG_UNBLOCK, &sola, nullptr);
    sigprocmask(SIG_BLOCK, &sola, nullptr);
    InstalarAnotar(senal);
    return true;
}

// Makes the system call 'llamada' with the handled signals let in, as inside the wait, so that none is
// held back while it blocks; returns what it returns, with its errno. A signal that was already there
// is taken as the mask lets it in, and the call is then not made, as if cut short before it began.
template <typename Llamada> ssize_t Interrumpible(Llamada llamada)
{
    sigset_t retenidas;
    sigprocmask(SIG_SETMASK, &estado.mascaraDeEspera, &retenidas);
    ssize_t resultado = -1;
    int causa = EINTR;
    if (estado.ultimaLlegada == 0) {
        errno = 0;
        resultado = llamada();
        causa = errno;
    }
    sigprocmask(SIG_SETMASK, &retenidas, nullptr);
    errno = causa;
    return resultado;
}

// Waits, from the background, until the terminal is ours, as a read does: the system checks the
// foreground and sends the job SIGTTIN, which the wait takes as any stop (see Detener). Returns 0, or
// the errno of the read where that stop stops nothing (an orphaned job, or SIGTTIN ignored or held back
// by the caller). A signal that cuts it short, as bash's kill of a stopped job, is for the wait.
int EsperarElTerminal()
{
    const int causa = Interrumpible([] { return read(STDIN_FILENO, nullptr, 0); }) < 0 ? errno : 0;
    return causa == EINTR ? 0 : causa;
}

// Writes the prompt again, where the shell has written its job lines. The handled signals come in
// during the write, as in the wait, so that a stalled output holds no Ctrl+C back; one that cuts it
// short before any byte is no failure, the wait acts on it. A write that fails is reported once the
// wait is over; a short one sets no errno, and is still a write that did not happen.
void AvisarOtraVez()
{
    if (!estado.salidaEnTerminal) {
        return;
    }
    const ssize_t escritos = Interrumpible([] { return write(STDOUT_FILENO, kAviso, sizeof kAviso - 1); });
    if (escritos != static_cast<ssize_t>(sizeof kAviso - 1) && !(escritos < 0 && errno == EINTR)) {
        estado.avisoFallido = errno != 0 ? errno : EIO;
    }
}

// How the wait ended: by a key, a failed read for the reason 'causa', or the signal 'senal' to end by.
struct Final {
    int causa = 0;
    int senal = 0;
};

// The one wait, and what it acts on, until a key or the end.
Final Esperar()
{
    for (;;) {
        const int causa = TerminalNuestro() ? 0 : EsperarElTerminal();
        if (causa != 0) {
            return {causa};
        }
        struct pollfd entrada = {STDIN_FILENO, POLLIN, 0};
        // A signal already taken, as while the prompt was written, is acted on without waiting.
        const struct timespec enSeguida = {0, 0};
        const int listos =
            ppoll(&entrada, 1, estado.ultimaLlegada != 0 ? &enSeguida : nullptr, &estado.mascaraDeEspera);
        const int causaDeLaEspera = errno;

        // What came. Of stops and continues, the last to come decides, as for the system; any other
        // signal ends the wait first: bash's kill sends a stopped job SIGTERM and SIGCONT together.
        int ultima = 0;
        std::sig_atomic_t cuandoUltima = 0;
        for (const int senal : kSenalesDeTrabajo) {
            if (estado.llegadas[senal] > cuandoUltima) {
                ultima = senal;
                cuandoUltima = estado.llegadas[senal];
            }
            estado.llegadas[senal] = 0;
        }
        int fin = 0;
        for (int senal = 1; senal < NSIG; ++senal) {
            if (estado.llegadas[senal] != 0 && fin == 0) {
                fin = senal;
            }
            estado.llegadas[senal] = 0;
        }
        estado.ultimaLlegada = 0;
        if (fin != 0) {
            return {0, fin};
        }
        if (ultima == SIGCONT || (ultima != 0 && !Detener(ultima))) {
            // Back in front after a stop, SIGSTOP's too: the shell has written its lines meanwhile. A
            // stop dropped in front stands for the continue that came with it, which a stop that comes
            // later discards where it is still pending.
            if (TerminalNuestro()) {
                TomarEspera();
                AvisarOtraVez();
            }
        } else if (ultima != 0) {
            // Where the stop stops nothing, as for an orphaned job, the wait just goes on.
            if (TerminalNuestro()) {
                TomarEspera();
            }
        } else if (listos < 0 && causaDeLaEspera != EINTR) {
            return {causaDeLaEspera};
        } else if (listos > 0) {
            // With VMIN at 1 a terminal read returns nothing only when the terminal has hung up. The key
            // the poll saw may be gone by the read (Ctrl+C or Ctrl+Z flush the input as they stop or end
            // the job): the handled signals come in during it, so that none waits for the next key.
            const auto leida = Interrumpible([] { return static_cast<ssize_t>(LeerTecla()); });
            const Lectura lectura = leida < 0 ? Lectura::Nada : static_cast<Lectura>(leida);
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
        estado.salidaEnTerminal = isatty(STDOUT_FILENO) != 0;
        InstalarManejadores();
        // From the background the settings are left alone: the job takes them once continued in front.
        const Final final = !TerminalNuestro() || TomarEspera() ? Esperar() : Final{};
        // Signals still held back take their own course once the terminal and their actions are back;
        // the one that ended the wait was not held back by the caller, and is not now.
        RestaurarTerminal();
        ParaCadaSenal([](int senal) { sigaction(senal, &estado.accionesPrevias[senal], nullptr); });
        sigprocmask(SIG_SETMASK, &estado.mascaraPrevia, nullptr);
        if (final.senal != 0) {
            static_cast<void>(raise(final.senal));
        }
        // A failed write or read is reported as anywhere else: the exception that marking the stream
        // bad throws ends the run there.
        if (estado.avisoFallido != 0 || final.causa != 0) {
            errno = estado.avisoFallido != 0 ? estado.avisoFallido : final.causa;
            (estado.avisoFallido != 0 ? static_cast<std::ios&>(std::cout) : std::cin).setstate(std::ios::badbit);
        }
    }

    std::cout << '\n' << std::flush;
}
