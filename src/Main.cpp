// The one run: read three names, show, sort, show again, look one up, report, pause.
#include <iostream>

#include "CLista.h"
#include "Pausa.h"
#include "Texto.h"

int main()
{
    // Streams that do not mirror C stdio buffer their input, so a long word reads at memory speed.
    // Input stays tied to output, so every prompt is still flushed before the next read.
    std::ios::sync_with_stdio(false);

    CLista lista(3);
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
    return 0;
}
