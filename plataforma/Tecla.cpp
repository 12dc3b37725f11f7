// Reads the bytes of one key press, one at a time: those that follow it stay for whoever reads next.
#include "Tecla.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace {

// How long each further byte of one press may take: a key's bytes come together, or a slow link's
// moment apart, and no person types the next key that fast.
const int kMilisegundosDelResto = 100;
// The most bytes a CSI sequence has after its Escape, the [ included: an endless stream is not one key.
const int kLargoDeUnaSecuencia = 32;

// Reads one byte into 'byte'.
Lectura Leer(unsigned char& byte)
{
    const ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n > 0) {
        return Lectura::Tecla;
    }
    if (n == 0) {
        return Lectura::Fin;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Lectura::Nada : Lectura::Fallo;
}

// Reads the next byte of the same press into 'byte' if one comes within the moment; Nada if none does.
Lectura Siguiente(unsigned char& byte)
{
    pollfd resto{STDIN_FILENO, POLLIN, 0};
    int listos = 0;
    do {
        listos = poll(&resto, 1, kMilisegundosDelResto);
    } while (listos < 0 && errno == EINTR);
    return listos > 0 ? Leer(byte) : Lectura::Nada;
}

// Reads the rest of the UTF-8 letter that 'primero' begins. A byte that does not continue it ends the
// press all the same: it has been read, and a terminal takes nothing back.
Lectura LeerLetra(unsigned char primero)
{
    int faltan = 0;
    if (primero >= 0xC2 && primero <= 0xDF) {
        faltan = 1;
    } else if (primero >= 0xE0 && primero <= 0xEF) {
        faltan = 2;
    } else if (primero >= 0xF0 && primero <= 0xF4) {
        faltan = 3;
    }
    Lectura lectura = Lectura::Tecla;
    for (unsigned char byte = 0x80; faltan > 0 && lectura == Lectura::Tecla && (byte & 0xC0U) == 0x80U; --faltan) {
        lectura = Siguiente(byte);
    }
    return lectura;
}

// Reads the rest of what an Escape begins, as terminals send keys: ESC [ and a CSI sequence (parameter
// and intermediate bytes, 0x20 to 0x3F, up to one final byte), ESC O and one byte (SS3), or ESC and
// one key, as Alt sends it with the key; alone, it is the Escape key.
Lectura LeerSecuencia()
{
    unsigned char byte = 0;
    Lectura lectura = Siguiente(byte);
    if (lectura != Lectura::Tecla) {
        return lectura;
    }
    if (byte == 'O') {
        return Siguiente(byte);
    }
    if (byte != '[') {
        return LeerLetra(byte);
    }
    int leidos = 1;
    do {
        lectura = Siguiente(byte);
    } while (lectura == Lectura::Tecla && byte >= 0x20 && byte <= 0x3F && ++leidos < kLargoDeUnaSecuencia);
    return lectura;
}

}  // namespace

Lectura LeerTecla()
{
    unsigned char primero = 0;
    const Lectura primera = Leer(primero);
    if (primera != Lectura::Tecla) {
        return primera;
    }
    // A moment with nothing more, or a read that finds nothing after all, ends the press.
    const Lectura resto = primero == 0x1B ? LeerSecuencia() : LeerLetra(primero);
    return resto == Lectura::Nada ? Lectura::Tecla : resto;
}
