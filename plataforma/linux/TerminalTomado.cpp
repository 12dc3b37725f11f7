// How the pause gets a description of the terminal that never makes it wait, and how it tells whose
// the terminal is.
#include "TerminalTomado.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "ReglasDeLaPausa.h"

namespace {

// Makes 'llamada' on the description 'numero'; on the caller's terminal ('delLlamador') with that
// description non-blocking for the call alone, its flags put back after it, so that the call cannot wait with every
// signal held back: a look at what the terminal holds is not enough, as another reader of it may take the byte first or
// hold its read.
template <typename Llamada> ssize_t SinEsperar(bool delLlamador, int numero, Llamada llamada)
{
    if (!delLlamador) {
        return llamada();
    }
    const int banderas = fcntl(numero, F_GETFL);
    const bool cambiar = banderas >= 0 && (banderas & O_NONBLOCK) == 0;
    if (cambiar) {
        fcntl(numero, F_SETFL, banderas | O_NONBLOCK);
    }
    const ssize_t hecho = llamada();
    const int error = errno;
    if (cambiar) {
        fcntl(numero, F_SETFL, banderas);
    }
    errno = error;
    return hecho;
}

}  // namespace

// The output's description is the pause's own only where it is a terminal that the caller left
// blocking; the wait's settings come before the prompt, so that no key typed after it is echoed.
TerminalTomado::TerminalTomado()
{
    maestro = EsMaestro(STDIN_FILENO);
    entrada = Abrir(STDIN_FILENO, O_RDONLY);
    salidaEnTerminal = isatty(STDOUT_FILENO) != 0;
    const int banderas = fcntl(STDOUT_FILENO, F_GETFL);
    salidaDelLlamador = banderas >= 0 && (banderas & O_NONBLOCK) != 0;
    salida = salidaEnTerminal && !salidaDelLlamador ? Abrir(STDOUT_FILENO, O_WRONLY)
                                                    : Descripcion{STDOUT_FILENO, Tipo::ComoEsta};
    if (Nuestro()) {
        PonerAjustesDeEspera();
    }
}

TerminalTomado::~TerminalTomado()
{
    DevolverAjustes();
    Cerrar(entrada);
    Cerrar(salida);
}

// A description of the terminal on 'descriptor' of the pause's own, non-blocking, so that no read or
// write of it can wait and the caller's, shared with others, is left as it is. Opened again by its
// name; where that is refused, as for a user entered with su on another's terminal, as the controlling
// terminal if it is that one. A pseudo-terminal's master is never opened again: by its name, that
// opens a new terminal. Else the caller's.
TerminalTomado::Descripcion TerminalTomado::Abrir(int descriptor, int modo)
{
    if (EsMaestro(descriptor)) {
        return {descriptor, Tipo::DelLlamador};
    }
    const int banderas = modo | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    char ruta[32];
    static_cast<void>(std::snprintf(ruta, sizeof ruta, "/proc/self/fd/%d", descriptor));
    int propia = open(ruta, banderas);
    // Only the controlling terminal tells its foreground to any but a master.
    if (propia < 0 && tcgetpgrp(descriptor) >= 0) {
        propia = open("/dev/tty", banderas);
    }
    return propia >= 0 ? Descripcion{propia, Tipo::Propia} : Descripcion{descriptor, Tipo::DelLlamador};
}

bool TerminalTomado::EsMaestro(int descriptor)
{
    unsigned int numero = 0;
    return ioctl(descriptor, TIOCGPTN, &numero) == 0;
}

void TerminalTomado::Cerrar(const Descripcion& descripcion)
{
    if (descripcion.tipo == Tipo::Propia) {
        close(descripcion.numero);
    }
}

// Setting the terminal from the background would override the shell; on a terminal that is not the
// controlling one, as one of another session's, no job control applies, and the system says so. A
// master tells the foreground of its other end, which is not its own.
bool TerminalTomado::Nuestro() const
{
    if (maestro) {
        return true;
    }
    const pid_t primerPlano = tcgetpgrp(entrada.numero);
    return primerPlano == getpgrp() || (primerPlano < 0 && errno == ENOTTY);
}

// The settings read back once set are those compared at the end: the terminal may not take all.
void TerminalTomado::PonerAjustesDeEspera()
{
    termios ahora{};
    if (tcgetattr(entrada.numero, &ahora) != 0) {
        return;
    }
    encontrados = AjustesADevolver(ahora, conAjustes ? &encontrados : nullptr);
    const termios deEspera = AjustesDeEspera(ahora);
    if (tcsetattr(entrada.numero, TCSANOW, &deEspera) == 0) {
        conAjustes = true;
        puestos = deEspera;
        static_cast<void>(tcgetattr(entrada.numero, &puestos));
    }
}

// Only a restore that happened makes the settings no longer the wait's. From the background it is
// made with the stop for setting the terminal held back, which the system then lets through.
void TerminalTomado::DevolverAjustes()
{
    termios ahora{};
    if (conAjustes && tcgetattr(entrada.numero, &ahora) == 0 && SeDevuelven(Nuestro(), ahora, puestos) &&
        tcsetattr(entrada.numero, TCSANOW, &encontrados) == 0) {
        conAjustes = false;
    }
}

ssize_t TerminalTomado::Leer(unsigned char& byte) const
{
    const int numero = entrada.numero;
    return SinEsperar(entrada.tipo == Tipo::DelLlamador, numero, [numero, &byte] { return read(numero, &byte, 1); });
}

ssize_t TerminalTomado::Escribir(const char* texto, std::size_t largo) const
{
    const int numero = salida.numero;
    return SinEsperar(salida.tipo == Tipo::DelLlamador, numero,
                      [numero, texto, largo] { return write(numero, texto, largo); });
}

ssize_t TerminalTomado::LeerNada() const
{
    const int numero = entrada.numero;
    return SinEsperar(entrada.tipo == Tipo::DelLlamador, numero, [numero] { return read(numero, nullptr, 0); });
}
