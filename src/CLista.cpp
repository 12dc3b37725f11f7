/*
 * Keeps the records in one heap array whose length never changes, so numAlumnos bounds each loop.
 * Copying, comparing, reading and printing a record are left to CAlumno. The lookup is a linear
 * scan, so it works before or after sorting, but the index it gives holds only for the current
 * order.
 */
#include "CLista.h"

#include <iostream>

CLista::CLista(int n) : numAlumnos(n), alumnos(new CAlumno[n])
{
}

CLista::CLista(int n, CAlumno* origen) : numAlumnos(n), alumnos(new CAlumno[n])
{
    for (int i = 0; i < numAlumnos; ++i) {
        alumnos[i] = origen[i];
    }
}

CLista::CLista(const CLista& otra) : numAlumnos(otra.numAlumnos), alumnos(new CAlumno[otra.numAlumnos])
{
    for (int i = 0; i < numAlumnos; ++i) {
        alumnos[i] = otra.alumnos[i];
    }
}

CLista::~CLista()
{
    delete[] alumnos;
}

void CLista::Visualizar()
{
    std::cout << std::endl;
    for (int i = 0; i < numAlumnos; ++i) {
        alumnos[i].Visualizar();
    }
}

void CLista::Introducir()
{
    for (int i = 0; i < numAlumnos; ++i) {
        alumnos[i].Introducir();
    }
}

int CLista::BuscarAlumno(char* nombre)
{
    // A longer text would be cut to fit the probe and could then match a name it is not.
    if (!CabeEnCampo(nombre)) {
        return -1;
    }
    char sinDireccion[] = "";
    float notas[3] = {0.0F, 0.0F, 0.0F};
    // Equality looks at names alone, so the empty address and zero grades never affect the match.
    CAlumno buscado(nombre, sinDireccion, notas);
    for (int i = 0; i < numAlumnos; ++i) {
        if (alumnos[i] == buscado) {
            return i;
        }
    }
    return -1;
}

void CLista::OrdenarLista()
{
    CAlumno intercambio;
    for (int i = 1; i < numAlumnos; ++i) {
        // Each pass moves the greatest remaining name to the end: with three records, pass 1
        // compares pairs 0-1 and 1-2, pass 2 only 0-1.
        for (int j = 0; j < numAlumnos - i; ++j) {
            if (alumnos[j] > alumnos[j + 1]) {
                intercambio = alumnos[j];
                alumnos[j] = alumnos[j + 1];
                alumnos[j + 1] = intercambio;
            }
        }
    }
}
