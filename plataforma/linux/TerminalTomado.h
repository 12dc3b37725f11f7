// The pause's hold on the terminal: the descriptions of it that the pause reads the key from and
// writes the prompt to, opened as the hold begins, whether the terminal is the job's, and the wait's
// settings, set as it begins where the terminal is the job's and put back, the descriptions closed,
// at its end. The only code here that opens the terminal, sets it, or asks whose it is.
#ifndef ALUMNOS_TERMINAL_TOMADO_H
#define ALUMNOS_TERMINAL_TOMADO_H

#include <cstddef>

#include <sys/types.h>
#include <termios.h>

class TerminalTomado {
public:
    TerminalTomado();
    ~TerminalTomado();
    TerminalTomado(const TerminalTomado&) = delete;
    TerminalTomado& operator=(const TerminalTomado&) = delete;

    // Whether the terminal is the job's to set and read: it is not its controlling terminal, so that
    // no job control applies, or the job is its foreground. One that has hung up is nobody's.
    bool Nuestro() const;

    // Takes the settings in force as those to put back (see AjustesADevolver) and sets the wait's.
    void PonerAjustesDeEspera();

    // Puts back the settings found, where SeDevuelven says so.
    void DevolverAjustes();

    // One byte of the key into 'byte', never waiting: 1; 0 where the terminal has hung up, the wait's
    // VMIN being 1; or -1 with errno, EAGAIN where there is nothing to read yet.
    ssize_t Leer(unsigned char& byte) const;

    // As much of 'texto' as the output takes now, never waiting but where a file or a pipe takes it.
    ssize_t Escribir(const char* texto, std::size_t largo) const;

    // A read of no bytes, which cannot wait: it returns at once, past the system's look at whether the
    // job may read the terminal.
    ssize_t LeerNada() const;

    int Entrada() const
    {
        return entrada.numero;
    }
    int Salida() const
    {
        return salida.numero;
    }
    // The output goes to a terminal, where the shell writes its job lines.
    bool SalidaEnTerminal() const
    {
        return salidaEnTerminal;
    }
    // The output is a description the caller made non-blocking: it is written at once, as every write
    // of the run is, and one it cannot take fails.
    bool SalidaDelLlamador() const
    {
        return salidaDelLlamador;
    }

private:
    // A description used: the pause's own, non-blocking, closed at the end; the caller's terminal,
    // made non-blocking for each call alone; or the caller's file or pipe, used as it is.
    enum class Tipo { Propia, DelLlamador, ComoEsta };
    struct Descripcion {
        int numero;
        Tipo tipo;
    };

    static Descripcion Abrir(int descriptor, int modo);
    static bool EsMaestro(int descriptor);
    static void Cerrar(const Descripcion& descripcion);

    Descripcion entrada{};
    Descripcion salida{};
    bool maestro = false;  // the input is a pseudo-terminal's master
    bool salidaEnTerminal = false;
    bool salidaDelLlamador = false;
    bool conAjustes = false;  // the wait's settings have been set and not put back
    termios encontrados{};    // the settings to put back
    termios puestos{};        // the wait's, as the terminal took them
};

#endif
