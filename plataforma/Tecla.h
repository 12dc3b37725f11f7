// The grammar of one key press as terminals send it: which bytes belong to the press.
#ifndef ALUMNOS_TECLA_H
#define ALUMNOS_TECLA_H

// How long each further byte of one press may take: a key's bytes come together, or a slow link's
// moment apart, and no person types the next key that fast.
const int kMilisegundosDelResto = 100;
// The most bytes one press has: an Escape and at most 32 bytes of a sequence after it.
const int kLargoDeUnaPulsacion = 33;

// What the bytes of a press read so far say of the next byte.
enum class Pulsacion {
    Sigue,   // the press goes on: the next byte within the moment is part of it
    Entera,  // the press is whole: the next byte is not part of it
};

// The press that 'bytes' (its first 'leidos' bytes, 1 to kLargoDeUnaPulsacion) begin: a UTF-8 letter, an
// Escape alone, ESC [ and a CSI sequence up to its final byte, ESC O and an SS3 one up to its final
// byte, or an Escape and any of these but another Escape's (Alt). A byte that breaks a letter or a
// sequence ends the press all the same: it was read.
Pulsacion Clasificar(const unsigned char* bytes, int leidos);

#endif
