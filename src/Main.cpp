// The one run: read three names, show, sort, show again, look one up, report, pause.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <iostream>
#include <new>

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

// The one report of a run that cannot go on: one line on standard error, and the exit status 1.
// Written through C's unbuffered stderr, which needs no memory and flushes no other stream: the
// output that failed is not to be tried again, and with memory gone nothing else can be relied on.
// Whether standard error takes the line changes nothing: the status is 1 either way.
int InformarFallo(const char* que, const char* causa)
{
    // The run is over: the flush at exit may fail again, and must not throw (and, memory gone,
    // report) once more.
    std::cin.exceptions(std::ios::goodbit);
    std::cout.exceptions(std::ios::goodbit);
    // Room for the longest reason a C library gives, so the line is never cut.
    char linea[256];
    if (causa != nullptr) {
        static_cast<void>(std::snprintf(linea, sizeof linea, "alumnos: %s: %s\n", que, causa));
    } else {
        static_cast<void>(std::snprintf(linea, sizeof linea, "alumnos: %s\n", que));
    }
    static_cast<void>(std::fputs(linea, stderr));
    return 1;
}

// A failed read or write, with the system's reason for it.
int InformarFalloDeFlujo(int causa)
{
    // A failed write is never followed by a read, so a bad output means the write came first, even when
    // the read that flushed it marked the input bad too.
    const char* const flujo =
        std::cout.bad() ? "no se pudo escribir en la salida estandar" : "no se pudo leer la entrada estandar";
    return InformarFallo(flujo, std::strerror(causa));
}

// Out of memory ends the run here, where the allocation fails, and not by std::bad_alloc: with the
// heap exhausted the exception itself may not be allocated, and the runtime would abort. What was
// written before stays written (exit flushes it); nothing more is.
[[noreturn]] void SinMemoria()
{
    std::exit(InformarFallo("no queda memoria", nullptr));
}

}  // namespace

int main()
{
    // First of all, so that every allocation of the run, the streams' own included, ends the same way.
    std::set_new_handler(SinMemoria);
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
        return InformarFalloDeFlujo(errno);
    }
    return 0;
}
