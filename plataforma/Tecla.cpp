// Reads the bytes of one key press, the ones that arrive a moment after the first included.
#include "Tecla.h"

#include <cerrno>
#include <cstddef>

#include <poll.h>
#include <unistd.h>

namespace {

// How long each further byte of one press may take: a key's bytes come together, or a slow link's
// moment apart, and no person types the next key that fast.
const int kMilisegundosDelResto = 100;
// An escape sequence is read in at most this many further reads: an endless stream is not one key.
const int kLecturasDelResto = 16;

// One read of at most 'tamano' bytes into 'bytes', their number in 'leidos' when some came.
Lectura Leer(unsigned char* bytes, std::size_t tamano, std::size_t& leidos)
{
    const ssize_t n = read(STDIN_FILENO, bytes, tamano);
    if (n > 0) {
        leidos = static_cast<std::size_t>(n);
        return Lectura::Tecla;
    }
    if (n == 0) {
        return Lectura::Fin;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Lectura::Nada : Lectura::Fallo;
}

// Whether more of the same press arrives within the moment.
bool HayMas()
{
    pollfd resto{STDIN_FILENO, POLLIN, 0};
    int listos = 0;
    do {
        listos = poll(&resto, 1, kMilisegundosDelResto);
    } while (listos < 0 && errno == EINTR);
    return listos > 0 && (resto.revents & POLLIN) != 0;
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

}  // namespace

Lectura LeerTecla()
{
    unsigned char bytes[64];
    std::size_t leidos = 0;
    const Lectura primera = Leer(bytes, sizeof bytes, leidos);
    if (primera != Lectura::Tecla) {
        return primera;
    }
    // The rest of the press; a read that finds nothing after all ends it as the moment does.
    Lectura mas = Lectura::Tecla;
    if (bytes[0] == 0x1B) {
        for (int vez = 0; vez < kLecturasDelResto && mas == Lectura::Tecla && HayMas(); ++vez) {
            mas = Leer(bytes, sizeof bytes, leidos);
        }
    } else {
        // Only the letter's own bytes: one more would be the next key.
        for (std::size_t faltan = FaltanDeLaLetra(bytes, leidos); faltan > 0 && mas == Lectura::Tecla && HayMas();) {
            mas = Leer(bytes, faltan, leidos);
            for (std::size_t i = 0; mas == Lectura::Tecla && i < leidos; ++i, --faltan) {
                if ((bytes[i] & 0xC0U) != 0x80U) {
                    return Lectura::Tecla;
                }
            }
        }
    }
    return mas == Lectura::Nada ? Lectura::Tecla : mas;
}
