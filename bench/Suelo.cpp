// The floor: the same four reads and the same bytes written, through the same streams, with nothing
// else (no records, no list, no heap of its own). What alumnos costs beyond this is its own.
#include <cstring>
#include <iostream>

#include "Texto.h"

namespace {

char nombres[3][TAM] = {"VACIO", "VACIO", "VACIO"};

void Mostrar(const int (&orden)[3])
{
    std::cout << std::endl;
    for (int i : orden) {
        std::cout << std::endl << nombres[i] << std::endl << "Direccion:SIN DIRECCION" << std::endl << "Notas:" << 0.0F;
    }
}

}  // namespace

int main()
{
    std::ios::sync_with_stdio(false);
    for (auto& nombre : nombres) {
        std::cout << "Intro nombre" << std::endl;
        LeerPalabra(std::cin, nombre);
    }
    int orden[3] = {0, 1, 2};
    Mostrar(orden);
    for (int i = 1; i < 3; ++i) {
        for (int j = i; j > 0 && std::strcmp(nombres[orden[j - 1]], nombres[orden[j]]) > 0; --j) {
            std::swap(orden[j - 1], orden[j]);
        }
    }
    Mostrar(orden);

    char buscado[TAM] = "";
    std::cout << "\nIntroduzca alumno a buscar";
    int posicion = -1;
    if (LeerPalabra(std::cin, buscado)) {
        for (int i = 0; i < 3 && posicion < 0; ++i) {
            if (std::strcmp(nombres[orden[i]], buscado) == 0) {
                posicion = i;
            }
        }
    }
    if (posicion >= 0) {
        std::cout << "\nAlumno encontrado en posicion: " << posicion;
    } else {
        std::cout << "\nAlumno no encontrado\n";
    }
    std::cout << "Presione una tecla para continuar . . . " << std::flush << '\n' << std::flush;
    return 0;
}
