// Reading one key press from standard input, however its bytes arrive.
#ifndef ALUMNOS_TECLA_H
#define ALUMNOS_TECLA_H

// What one reading of a key press gave.
enum class Lectura {
    Tecla,  // one whole key press: every byte it sent, and none after it
    Nada,   // nothing to read yet, as a non-blocking input gives before a key comes
    Fin,    // the end of the input
    Fallo,  // a failed read; errno says why
};

// Reads one key press and no more. An arrow sends an escape sequence and an accented letter several
// bytes: each further byte of it is waited for a moment and taken as the same press, so that none spills
// into the shell; a byte of the next key, as of a paste, is left there.
Lectura LeerTecla();

#endif
