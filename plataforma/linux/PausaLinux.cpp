// There is no "pause" command here, so this does in-process what it does on the Windows console:
// show the prompt, wait for one key without echo or Enter, end the line. No child process, no shell.
// All the pause waits for (room for its prompt, a byte of the key, a signal) it waits for in one
// ppoll, the one call here that blocks; signals come in there alone, and the wait acts on what came in
// one short step. The hold on signals and the hold on the terminal are set up in that order and undone
// in the other: the terminal is put back before a signal that ends the run is sent again.
#include "Pausa.h"

#include <cerrno>
#include <csignal>
#include <iostream>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "ReglasDeLaPausa.h"
#include "SenalesRetenidas.h"
#include "Tecla.h"
#include "TerminalTomado.h"

namespace {

const char kAviso[] = "Presione una tecla para continuar . . . ";
const int kLargoDelAviso = sizeof kAviso - 1;
// How often the wait looks whose the terminal is once the parent has gone, and for how long the job
// must stay in front then to have the wait's settings again.
const long kMilisegundosDeVistazo = 100;
const long kMilisegundosHastaRetomar = 1000;

long long MilisegundosDesde(const timespec& desde)
{
    timespec ahora{};
    clock_gettime(CLOCK_MONOTONIC, &ahora);
    return (ahora.tv_sec - desde.tv_sec) * 1000LL + (ahora.tv_nsec - desde.tv_nsec) / 1000000;
}

// What came, for the wait to act on: one value, and the signal or the errno it carries.
enum class Llegada { Nada, Hueco, Tecla, Cuelgue, Fallo, Fin, Parada, Continuacion };

struct Suceso {
    Llegada que = Llegada::Nada;
    int dato = 0;
};

// How the wait ended: by a key (all 0), a failed read, a failed write of the prompt (each its errno),
// or the signal to end by.
struct Final {
    int lectura = 0;
    int escritura = 0;
    int senal = 0;
};

// The wait for one key, on the two holds, and what it has done so far.
class Espera {
public:
    Espera(SenalesRetenidas& retenidas, TerminalTomado& tomado) : senales(retenidas), terminal(tomado)
    {
    }

    Final Bucle();

private:
    bool Atender(const Suceso& suceso, Final& final);
    Suceso Esperar();
    Suceso LeerByte();
    bool Avisar();
    int PedirElTerminal() const;
    void AlPararse(int senal);
    void AlContinuar();
    void MirarAlPadre();

    SenalesRetenidas& senales;
    TerminalTomado& terminal;
    int avisoPorEscribir = kLargoDelAviso;           // bytes of the prompt still to write
    bool avisoMostrado = false;                      // the first prompt has been written whole
    int avisoFallido = 0;                            // the errno of a write of the prompt shown again that failed
    unsigned char tecla[kLargoDeUnaPulsacion] = {};  // the bytes of the press read so far
    int leidos = 0;
    bool ajustesPorRetomar = false;  // put back at the parent's going, while the job may still be in front
    timespec idaDelPadre{};          // when the parent's going was seen
};

// What came, and one short step for each, until a key or the end. Once the prompt is out, from the
// background the terminal is asked for first.
Final Espera::Bucle()
{
    for (;;) {
        MirarAlPadre();
        if (avisoPorEscribir == 0 && !terminal.Nuestro()) {
            const int error = PedirElTerminal();
            if (error != 0) {
                return {error, avisoFallido, 0};
            }
        }
        Final final;
        if (Atender(Esperar(), final)) {
            return final;
        }
    }
}

// One step for what came; true where the wait ends, as 'final' says.
bool Espera::Atender(const Suceso& suceso, Final& final)
{
    switch (suceso.que) {
    case Llegada::Nada:
        return false;
    case Llegada::Hueco:
        if (Avisar()) {
            return false;
        }
        break;
    case Llegada::Tecla:
        break;
    case Llegada::Cuelgue:
        final.lectura = EIO;
        break;
    case Llegada::Fallo:
        final.lectura = suceso.dato;
        break;
    case Llegada::Fin:
        final.senal = suceso.dato;
        break;
    case Llegada::Parada:
        // The terminal's stop for a job in the background is stale once the job is in front again: a
        // 'bg' and at once an 'fg' bring it there with the stop still on its way.
        if ((suceso.dato == SIGTTIN || suceso.dato == SIGTTOU) && SenalesRetenidas::DelSistema(suceso.dato) &&
            terminal.Nuestro()) {
            return false;
        }
        AlPararse(suceso.dato);
        return false;
    case Llegada::Continuacion:
        AlContinuar();
        return false;
    }
    final.escritura = avisoFallido;
    return true;
}

// The one wait: for room for the rest of the prompt, else for a byte of the key (for the moment only,
// once a press has begun), and for the signals, which come in here alone. The look at what was noted is
// made with every signal held back, so none comes between it and the wait.
Suceso Espera::Esperar()
{
    const bool porAviso = avisoPorEscribir > 0;
    pollfd vigilado = porAviso ? pollfd{terminal.Salida(), POLLOUT, 0} : pollfd{terminal.Entrada(), POLLIN, 0};
    static const timespec enSeguida = {0, 0};
    static const timespec momento = {0, kMilisegundosDelResto * 1000000L};
    // With the parent gone, whoever waited for it takes the terminal back, telling nobody: the wait
    // looks whose the terminal is every moment until it is no longer the job's.
    static const timespec vistazo = {0, kMilisegundosDeVistazo * 1000000L};
    const timespec* plazo = leidos > 0 ? &momento : senales.SinPadre() ? &vistazo : nullptr;
    if (SenalesRetenidas::HayNotadas() || (porAviso && terminal.SalidaDelLlamador())) {
        plazo = &enSeguida;
    }
    const int listos = ppoll(&vigilado, 1, plazo, senales.MascaraDeEspera());
    const int error = errno;
    const int senal = SenalesRetenidas::Tomar();
    if (senal != 0) {
        return {senal == SIGCONT ? Llegada::Continuacion : EsDeTrabajo(senal) ? Llegada::Parada : Llegada::Fin, senal};
    }
    if (listos < 0) {
        return error == EINTR ? Suceso{} : Suceso{Llegada::Fallo, error};
    }
    if (porAviso) {
        return {listos > 0 || terminal.SalidaDelLlamador() ? Llegada::Hueco : Llegada::Nada};
    }
    if (listos == 0) {
        return {leidos > 0 ? Llegada::Tecla : Llegada::Nada};
    }
    return LeerByte();
}

// Reads one byte of the press: a key once the grammar says it is whole. A byte that Ctrl+C or Ctrl+Z
// flushed, or that another reader took, is nothing; their signal comes in at the next wait.
Suceso Espera::LeerByte()
{
    const ssize_t leido = terminal.Leer(tecla[leidos]);
    if (leido > 0) {
        ++leidos;
        return {Clasificar(tecla, leidos) == Pulsacion::Entera ? Llegada::Tecla : Llegada::Nada};
    }
    if (leido == 0) {
        return {Llegada::Cuelgue};
    }
    return errno == EAGAIN || errno == EINTR ? Suceso{} : Suceso{Llegada::Fallo, errno};
}

// Writes what the output takes of the prompt now; what it cannot take yet waits for its next room.
// From the background with 'stty tostop' the system stops the job at the write, as any writer. A
// failed write of the first prompt ends the wait, as anywhere in the run; one of the prompt shown
// again is reported once the wait is over. False to end the wait.
bool Espera::Avisar()
{
    const char* const resto = kAviso + (kLargoDelAviso - avisoPorEscribir);
    const auto porEscribir = static_cast<std::size_t>(avisoPorEscribir);
    const ssize_t escritos =
        senales.DejandoEntrar(SIGTTOU, [this, resto, porEscribir] { return terminal.Escribir(resto, porEscribir); });
    if (escritos > 0) {
        avisoPorEscribir -= static_cast<int>(escritos);
        avisoMostrado = avisoMostrado || avisoPorEscribir == 0;
        return true;
    }
    const int error = escritos < 0 ? errno : EIO;
    if (error == EINTR || (error == EAGAIN && !terminal.SalidaDelLlamador())) {
        return true;
    }
    avisoPorEscribir = 0;
    avisoFallido = error;
    return avisoMostrado;
}

// From the background, asks for the terminal with a read of no bytes: the system's look at the
// foreground sends the job SIGTTIN (a stop for the wait), or fails with EIO where that stops nothing
// (an orphaned job, SIGTTIN set aside by the caller). The errno of a failure, else 0.
int Espera::PedirElTerminal() const
{
    const ssize_t hecho = senales.DejandoEntrar(SIGTTIN, [this] { return terminal.LeerNada(); });
    return hecho < 0 && errno != EINTR && errno != EAGAIN ? errno : 0;
}

// Takes a stop as the system would: the terminal put back, then the signal's own action. One that
// stops nothing (an orphaned job) leaves the press going on.
void Espera::AlPararse(int senal)
{
    terminal.DevolverAjustes();
    if (senal == SIGTTIN && SenalesRetenidas::DelSistema(senal)) {
        // The terminal's stop for a read from the background is taken by reading again: a stop of the
        // pause's own making could come after an 'fg' that had just brought the job in front.
        static_cast<void>(senales.ParandoEn(SIGTTIN, [this] { return terminal.LeerNada(); }));
    } else {
        senales.Detenerse(senal);
    }
    if (terminal.Nuestro()) {
        terminal.PonerAjustesDeEspera();
    }
}

// The parent gone, the shell that waited for it takes the terminal back, and may take the settings in
// force at that instant for its own: those found go back at once. A job still in front a second later
// is taken to stay there, and has the wait's settings again.
void Espera::MirarAlPadre()
{
    if (senales.TomarIdaDelPadre()) {
        terminal.DevolverAjustes();
        ajustesPorRetomar = true;
        clock_gettime(CLOCK_MONOTONIC, &idaDelPadre);
    } else if (ajustesPorRetomar && MilisegundosDesde(idaDelPadre) >= kMilisegundosHastaRetomar && terminal.Nuestro()) {
        ajustesPorRetomar = false;
        terminal.PonerAjustesDeEspera();
    }
}

// Back in front after any stop, SIGSTOP's too: the shell may have written its lines, so the prompt is
// shown again (on a terminal: a file or a pipe has it once) and a new press begins.
void Espera::AlContinuar()
{
    if (!terminal.Nuestro()) {
        return;
    }
    ajustesPorRetomar = false;
    terminal.PonerAjustesDeEspera();
    leidos = 0;
    if (terminal.SalidaEnTerminal() && avisoPorEscribir == 0) {
        avisoPorEscribir = kLargoDelAviso;
    }
}

// The wait, set up and undone by its two holds. From the background the settings wait for a continue
// in front.
Final EsperarUnaTecla()
{
    SenalesRetenidas senales;
    TerminalTomado terminal;
    const Final final = Espera(senales, terminal).Bucle();
    senales.ReenviarAlFinal(final.senal);
    return final;
}

}  // namespace

void Pausar()
{
    // Without a person at the keyboard there is no key to wait for, and input is not ours to consume.
    if (isatty(STDIN_FILENO) == 0) {
        std::cout << kAviso << std::flush;
    } else {
        // What the run wrote goes out first, as any of its writes, before the pause holds a signal back.
        std::cout << std::flush;
        const Final final = EsperarUnaTecla();
        // A failed write or read is reported as anywhere else: the exception that marking the stream
        // bad throws ends the run there, with errno the failed call's.
        if (final.escritura != 0 || final.lectura != 0) {
            errno = final.escritura != 0 ? final.escritura : final.lectura;
            (final.escritura != 0 ? static_cast<std::ios&>(std::cout) : std::cin).setstate(std::ios::badbit);
        }
    }

    std::cout << '\n' << std::flush;
}
