// There is no "pause" command here, so this does in-process what it does on the Windows console:
// show the prompt, wait for one key without echo or Enter, end the line. No child process, no shell.
// All the pause waits for (room for its prompt, a byte of the key, a signal) it waits for in one
// ppoll, the one call here that blocks: signals are held back but there, their handlers only note
// what came, and the loop acts on it in one short step.
#include "Pausa.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "Tecla.h"

namespace {

const char kAviso[] = "Presione una tecla para continuar . . . ";
const int kLargoDelAviso = sizeof kAviso - 1;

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

// All the handlers write: for each signal, when it last came (a count of arrivals; 0, not since the
// loop last looked), and whether the system sent it.
struct Llegadas {
    volatile std::sig_atomic_t cuando[NSIG];
    volatile std::sig_atomic_t ultima;
    volatile std::sig_atomic_t delSistema[NSIG];
} llegadas;

// The rest of the pause's state, which only the loop touches.
struct Estado {
    struct sigaction accionesPrevias[NSIG];
    sigset_t mascaraPrevia;                     // the signal mask the pause found
    sigset_t mascaraDeEspera;                   // that mask with every handled signal let in, SIGCONT included
    sigset_t mascaraDePeticion;                 // every signal held back but SIGTTIN, where the pause takes it
    struct termios encontrados;                 // the settings to put back
    bool ajustesPuestos;                        // the wait's settings are in force
    int entrada;                                // where the key is read
    int salida;                                 // where the prompt is written
    bool salidaEnTerminal;                      // the output goes where the shell writes its job lines
    bool salidaDelLlamador;                     // the output is the caller's non-blocking description, written at once
    int avisoPorEscribir;                       // bytes of the prompt still to write
    bool avisoMostrado;                         // the first prompt has been written whole
    int avisoFallido;                           // the errno of a write of the prompt that failed
    unsigned char tecla[kLargoDeUnaPulsacion];  // the bytes of the press read so far
    int leidos;
} estado;

void AnotarLlegada(int senal, siginfo_t* info, void* /*contexto*/)
{
    llegadas.ultima = llegadas.ultima + 1;
    llegadas.cuando[senal] = llegadas.ultima;
    llegadas.delSistema[senal] = info != nullptr && info->si_code == SI_KERNEL ? 1 : 0;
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

// What a signal does: noted by the pause, every other signal held back meanwhile; the system's
// default; or what the caller had.
enum class Accion { Anotar, PorDefecto, LaPrevia };

void FijarAccion(int senal, Accion accion)
{
    struct sigaction nueva {};
    sigfillset(&nueva.sa_mask);
    if (accion == Accion::Anotar) {
        nueva.sa_sigaction = AnotarLlegada;
        nueva.sa_flags = SA_SIGINFO;
    } else if (accion == Accion::PorDefecto) {
        nueva.sa_handler = SIG_DFL;
    } else {
        nueva = estado.accionesPrevias[senal];
    }
    sigaction(senal, &nueva, nullptr);
}

// Whether the pause takes 'senal': one the caller ignored or held back stays so, as at every other
// point of the run; but a job is continued whatever the caller did with SIGCONT.
bool Atendida(int senal)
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
    estado.mascaraDePeticion = todas;
    ParaCadaSenal([](int senal) {
        sigaction(senal, nullptr, &estado.accionesPrevias[senal]);
        if (Atendida(senal)) {
            sigdelset(&estado.mascaraDeEspera, senal);
            FijarAccion(senal, Accion::Anotar);
        }
    });
    if (Atendida(SIGTTIN)) {
        sigdelset(&estado.mascaraDePeticion, SIGTTIN);
    }
}

// A non-blocking description of the terminal on 'descriptor' of the pause's own, so that no read or
// write of it can wait, the caller's shared one left as it is. Opened again by its name; where that is
// refused, as for a user entered with su on another's terminal, as the controlling terminal if it is
// that one; else 'descriptor', the one case where a read or a write can wait: each is made only once
// the terminal says it can go through, but another reader may take the byte first.
int AbrirPropia(int descriptor, int modo)
{
    const int banderas = modo | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    char ruta[32];
    static_cast<void>(std::snprintf(ruta, sizeof ruta, "/proc/self/fd/%d", descriptor));
    const int propia = open(ruta, banderas);
    if (propia >= 0) {
        return propia;
    }
    const int deControl = tcgetsid(descriptor) == getsid(0) ? open("/dev/tty", banderas) : -1;
    if (deControl >= 0) {
        return deControl;
    }
    return descriptor;
}

// A description the caller made non-blocking is written at once, as every write of the run is: one it
// cannot take fails (TerminalAvisoFallido/SalidaDetenida). A file or a pipe is written as it is.
void AbrirDescriptores()
{
    estado.entrada = AbrirPropia(STDIN_FILENO, O_RDONLY);
    estado.salidaEnTerminal = isatty(STDOUT_FILENO) != 0;
    const int banderas = fcntl(STDOUT_FILENO, F_GETFL);
    estado.salidaDelLlamador = banderas >= 0 && (banderas & O_NONBLOCK) != 0;
    estado.salida =
        estado.salidaEnTerminal && !estado.salidaDelLlamador ? AbrirPropia(STDOUT_FILENO, O_WRONLY) : STDOUT_FILENO;
}

void CerrarDescriptores()
{
    if (estado.entrada != STDIN_FILENO) {
        close(estado.entrada);
    }
    if (estado.salida != STDOUT_FILENO) {
        close(estado.salida);
    }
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
void CopiarLoDeLaEspera(struct termios& ajustes, const struct termios& de)
{
    const auto lineaYEco = static_cast<tcflag_t>(ICANON | ECHO);
    ajustes.c_lflag = (ajustes.c_lflag & ~lineaYEco) | (de.c_lflag & lineaYEco);
    ajustes.c_iflag = (ajustes.c_iflag & ~static_cast<tcflag_t>(IXON)) | (de.c_iflag & IXON);
    ajustes.c_cc[VMIN] = de.c_cc[VMIN];
    ajustes.c_cc[VTIME] = de.c_cc[VTIME];
}

// Takes the settings in force as the ones to put back, and sets the wait's from them. Where the
// wait's were still in force, as after SIGSTOP under a shell that puts none back, what the wait sets
// comes from those found before and the rest from those in force, a 'stty intr ^G' typed meanwhile
// included (TerminalConDash.LosAjustesCambiadosTrasUnSigstopSonLosQueQuedan).
void PonerAjustesDeEspera()
{
    struct termios ahora {};
    if (tcgetattr(STDIN_FILENO, &ahora) != 0) {
        return;
    }
    if (estado.ajustesPuestos) {
        CopiarLoDeLaEspera(ahora, estado.encontrados);
    }
    estado.encontrados = ahora;
    struct termios deLaEspera {};
    deLaEspera.c_cc[VMIN] = 1;
    CopiarLoDeLaEspera(ahora, deLaEspera);
    estado.ajustesPuestos = tcsetattr(STDIN_FILENO, TCSANOW, &ahora) == 0 || estado.ajustesPuestos;
}

// Puts back the settings found. From the background they are not ours to set, and the wait's stay in
// force: only a restore that happened makes them no longer the wait's.
void DevolverAjustes()
{
    if (estado.ajustesPuestos && TerminalNuestro() && tcsetattr(STDIN_FILENO, TCSANOW, &estado.encontrados) == 0) {
        estado.ajustesPuestos = false;
    }
}

// Takes a stop as the system would: the terminal put back, then the signal's own action. The system's
// stop of a reader in the background may come after a 'fg': it is dropped if the terminal is ours then,
// looked at once the stop is pending, so that a continue after the look discards it as any stop not yet
// taken (UnTrabajoSeguidoEnSegundoPlanoYTraidoEnSeguidaSigueEsperando). False if dropped.
bool Pararse(int senal)
{
    sigset_t sola;
    sigemptyset(&sola);
    sigaddset(&sola, senal);
    static_cast<void>(raise(senal));
    if ((senal == SIGTTIN || senal == SIGTTOU) && llegadas.delSistema[senal] != 0 && TerminalNuestro()) {
        const struct timespec enSeguida = {0, 0};
        static_cast<void>(sigtimedwait(&sola, nullptr, &enSeguida));
        return false;
    }
    DevolverAjustes();
    FijarAccion(senal, Accion::PorDefecto);
    sigprocmask(SIG_UNBLOCK, &sola, nullptr);
    sigprocmask(SIG_BLOCK, &sola, nullptr);
    FijarAccion(senal, Accion::Anotar);
    return true;
}

// Back in front after any stop, SIGSTOP's too: the shell may have written its lines, so the prompt is
// shown again and a new press begins (UnTrabajoDetenidoYReanudadoSigueEsperandoUnaTecla).
void AlContinuar()
{
    if (!TerminalNuestro()) {
        return;
    }
    PonerAjustesDeEspera();
    estado.leidos = 0;
    if (estado.salidaEnTerminal && estado.avisoPorEscribir == 0) {
        estado.avisoPorEscribir = kLargoDelAviso;
    }
}

// A stop dropped stands for the continue that came with it. One that stops nothing (an orphaned job:
// UnaTeclaEsUnaSolaPulsacionYDejaElRestoPendiente/FlechaConUnaSenalEnMedio) leaves the press going on.
void AlPararse(int senal)
{
    if (!Pararse(senal)) {
        AlContinuar();
    } else if (TerminalNuestro()) {
        PonerAjustesDeEspera();
    }
}

// From the background, asks for the terminal with a read of no bytes, which cannot wait: the system's
// look at the foreground returns at once, having sent the job SIGTTIN (a stop for the loop) or with EIO
// where that stops nothing (an orphaned job, SIGTTIN set aside by the caller), and past it nothing is
// read. SIGTTIN is let in for it: held back, the system takes it as ignored. The errno of a failure.
int PedirElTerminal()
{
    sigset_t mascara;
    sigprocmask(SIG_SETMASK, &estado.mascaraDePeticion, &mascara);
    const ssize_t leidos = read(estado.entrada, nullptr, 0);
    const int error = errno;
    sigprocmask(SIG_SETMASK, &mascara, nullptr);
    return leidos < 0 && error != EINTR && error != EAGAIN ? error : 0;
}

// Writes what the output takes of the prompt now; what it cannot take yet waits for its next room.
// Returns the errno of a write that failed, else 0.
int EscribirAviso()
{
    const ssize_t escritos =
        write(estado.salida, kAviso + (kLargoDelAviso - estado.avisoPorEscribir), estado.avisoPorEscribir);
    if (escritos > 0) {
        estado.avisoPorEscribir -= static_cast<int>(escritos);
        estado.avisoMostrado = estado.avisoMostrado || estado.avisoPorEscribir == 0;
        return 0;
    }
    if (escritos < 0 && errno == EAGAIN && !estado.salidaDelLlamador) {
        return 0;
    }
    return escritos < 0 ? errno : EIO;
}

// A failed write of the first prompt ends the wait, as anywhere in the run; one of the prompt shown
// again is reported once the wait is over (TerminalAvisoFallido). False to end the wait.
bool Avisar()
{
    const int error = EscribirAviso();
    if (error != 0) {
        estado.avisoPorEscribir = 0;
        estado.avisoFallido = error;
    }
    return error == 0 || estado.avisoMostrado;
}

// What came, for the loop to act on: one value, and the signal or the errno it carries.
enum class Llegada { Nada, Hueco, Tecla, Cuelgue, Fallo, Fin, Parada, Continuacion };

struct Suceso {
    Llegada que = Llegada::Nada;
    int dato = 0;
};

// The signal noted since the last look, if any: one that ends the run (the lowest-numbered, where
// several came) before any stop or continue
// (bash's kill sends a stopped job SIGTERM and SIGCONT together: UnTrabajoDetenidoYMatadoTermina); of
// stops and continues, the last to come, as for the system.
Suceso SenalQueVino()
{
    int ultima = 0;
    std::sig_atomic_t cuandoUltima = 0;
    for (const int senal : kSenalesDeTrabajo) {
        if (llegadas.cuando[senal] > cuandoUltima) {
            ultima = senal;
            cuandoUltima = llegadas.cuando[senal];
        }
        llegadas.cuando[senal] = 0;
    }
    int fin = 0;
    for (int senal = 1; senal < NSIG; ++senal) {
        fin = fin == 0 && llegadas.cuando[senal] != 0 ? senal : fin;
        llegadas.cuando[senal] = 0;
    }
    llegadas.ultima = 0;
    if (fin != 0) {
        return {Llegada::Fin, fin};
    }
    if (ultima != 0) {
        return {ultima == SIGCONT ? Llegada::Continuacion : Llegada::Parada, ultima};
    }
    return {};
}

// Reads one byte of the press: a key once the grammar says it is whole. On the caller's description
// only a byte the terminal says is there is read. With VMIN at 1 a read of nothing is a hang-up; a byte
// that Ctrl+C or Ctrl+Z flushed before the read is nothing, and their signal comes in at the next wait.
Suceso LeerByte(short eventos)
{
    int hay = 1;
    if (estado.entrada == STDIN_FILENO && (eventos & (POLLHUP | POLLERR)) == 0 &&
        ioctl(STDIN_FILENO, FIONREAD, &hay) == 0 && hay == 0) {
        return {};
    }
    const ssize_t leido = read(estado.entrada, &estado.tecla[estado.leidos], 1);
    if (leido > 0) {
        ++estado.leidos;
        return {Clasificar(estado.tecla, estado.leidos) == Pulsacion::Entera ? Llegada::Tecla : Llegada::Nada};
    }
    if (leido == 0) {
        return {Llegada::Cuelgue};
    }
    return errno == EAGAIN || errno == EINTR ? Suceso{} : Suceso{Llegada::Fallo, errno};
}

// The one wait: for room for the rest of the prompt, else for a byte of the key (for the moment only,
// once a press has begun), and for the signals, which come in here alone. The look at what was noted is
// made with every signal held back, so none comes between it and the wait.
Suceso Esperar()
{
    const bool porAviso = estado.avisoPorEscribir > 0;
    struct pollfd vigilado = porAviso ? pollfd{estado.salida, POLLOUT, 0} : pollfd{estado.entrada, POLLIN, 0};
    static const struct timespec enSeguida = {0, 0};
    static const struct timespec momento = {0, kMilisegundosDelResto * 1000000L};
    const struct timespec* plazo = estado.leidos > 0 ? &momento : nullptr;
    if (llegadas.ultima != 0 || (porAviso && estado.salidaDelLlamador)) {
        plazo = &enSeguida;
    }
    const int listos = ppoll(&vigilado, 1, plazo, &estado.mascaraDeEspera);
    const int error = errno;
    const Suceso senal = SenalQueVino();
    if (senal.que != Llegada::Nada) {
        return senal;
    }
    if (listos < 0) {
        return error == EINTR ? Suceso{} : Suceso{Llegada::Fallo, error};
    }
    if (porAviso) {
        return {listos > 0 || estado.salidaDelLlamador ? Llegada::Hueco : Llegada::Nada};
    }
    if (listos == 0) {
        return {estado.leidos > 0 ? Llegada::Tecla : Llegada::Nada};
    }
    return LeerByte(vigilado.revents);
}

// How the wait ended: by a key (both 0), a failed read (its errno), or the signal to end by.
struct Final {
    int lectura = 0;
    int senal = 0;
};

// What came, and one short step for each, until a key or the end. Once the prompt is out, from the
// background the terminal is asked for first.
Final Bucle()
{
    for (;;) {
        if (estado.avisoPorEscribir == 0 && !TerminalNuestro()) {
            const int error = PedirElTerminal();
            if (error != 0) {
                return {error};
            }
        }
        const Suceso suceso = Esperar();
        switch (suceso.que) {
        case Llegada::Nada:
            break;
        case Llegada::Hueco:
            if (!Avisar()) {
                return {};
            }
            break;
        case Llegada::Tecla:
            return {};
        case Llegada::Cuelgue:
            return {EIO};
        case Llegada::Fallo:
            return {suceso.dato};
        case Llegada::Fin:
            return {0, suceso.dato};
        case Llegada::Parada:
            AlPararse(suceso.dato);
            break;
        case Llegada::Continuacion:
            AlContinuar();
            break;
        }
    }
}

// The wait, set up and undone. Handlers and settings come before the prompt, so that no key typed
// after it is echoed (UnaTeclaEnCuantoSeVeElAvisoNoTieneEco); from the background the settings wait for
// a continue in front. Signals still held back take their course once all is put back.
Final EsperarUnaTecla()
{
    InstalarManejadores();
    AbrirDescriptores();
    if (TerminalNuestro()) {
        PonerAjustesDeEspera();
    }
    estado.avisoPorEscribir = kLargoDelAviso;
    const Final final = Bucle();
    DevolverAjustes();
    CerrarDescriptores();
    ParaCadaSenal([](int senal) { FijarAccion(senal, Accion::LaPrevia); });
    sigprocmask(SIG_SETMASK, &estado.mascaraPrevia, nullptr);
    if (final.senal != 0) {
        static_cast<void>(raise(final.senal));
    }
    return final;
}

}  // namespace

void Pausar()
{
    // Without a person at the keyboard there is no key to wait for, and input is not ours to consume.
    if (isatty(STDIN_FILENO) == 0) {
        std::cout << kAviso << std::flush;
    } else {
        // What the run wrote goes out first, as any of its writes, before the pause holds a signal back
        // (UnTrabajoQueLlegaALaPausaEnSegundoPlanoSeDetieneSinTocarElTerminal stops it there).
        std::cout << std::flush;
        const Final final = EsperarUnaTecla();
        // A failed write or read is reported as anywhere else: the exception that marking the stream
        // bad throws ends the run there, with errno the failed call's.
        if (estado.avisoFallido != 0 || final.lectura != 0) {
            errno = estado.avisoFallido != 0 ? estado.avisoFallido : final.lectura;
            (estado.avisoFallido != 0 ? static_cast<std::ios&>(std::cout) : std::cin).setstate(std::ios::badbit);
        }
    }

    std::cout << '\n' << std::flush;
}
