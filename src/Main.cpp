// The one run: read three names, show, sort, show again, look one up, report, pause.
#include <cerrno>
#include <cstring>
#include <ios>
#include <iostream>
#include <string>

#include "CLista.h"
#include "Pausa.h"
#include "Texto.h"

namespace {

// The whole run after the list is made; a failed read or write leaves it by the stream's exception.
void Dialogo(CLista& lista)
{
    lista.Introducir();
    lista.Visualizar();
    lista.OrdenarLista();
    lista.Visualizar();

    char buscado[TAM] = "";
    std::cout << "\nIntroduzca alumno a buscar";
    // With no search word there is nothing to find. Looking up the empty word instead is not
    // enough: a name typed as a NUL byte shows, and compares, as the empty text.
    const int posicion = LeerPalabra(std::cin, buscado) ? lista.BuscarAlumno(buscado) : -1;
    if (posicion >= 0) {
        std::cout << "\nAlumno encontrado en posicion: " << posicion;
    } else {
        std::cout << "\nAlumno no encontrado\n";
    }

    Pausar();
}

// Reports the failed read or write that ended the run, with the system's reason for it, and gives the
// exit status for it. Whether standard error takes the line changes nothing: the status is 1 either way.
int InformarFallo(int causa)
{
    // A failed write is never followed by a read, so a bad output means the write came first, even when
    // the read that flushed it marked the input bad too.
    const char* const flujo =
        std::cout.bad() ? "no se pudo escribir en la salida estandar" : "no se pudo leer la entrada estandar";
    const std::string linea = std::string("alumnos: ") + flujo + ": " + std::strerror(causa) + "\n";
    // Standard error is tied to the output; that output is not to be tried again.
    std::cerr.tie(nullptr);
    std::cerr << linea << std::flush;
    return 1;
}

}  // namespace

int main()
{
    // Streams that do not mirror C stdio buffer their input, so a long word reads at memory speed.
    // Input stays tied to output, so every prompt is still flushed before the next read.
    std::ios::sync_with_stdio(false);
    // A read that fails with an error, or a write that fails, throws at once wherever it happens, so the
    // run goes no further; end of input is not an error and only fails the input.
    std::cin.exceptions(std::ios::badbit);
    std::cout.exceptions(std::ios::badbit);

    CLista lista(3);
    try {
        Dialogo(lista);
    } catch (const std::ios_base::failure&) {
        // The failed call set errno, and nothing on the way here changes it.
        return InformarFallo(errno);
    }
    return 0;
}
