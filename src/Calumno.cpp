/*
 * Fills, copies, prints and compares records whose texts live in fixed arrays inside the object,
 * so a copy shares no storage with its source. The comparisons rest on strcmp, which stops at the
 * first NUL.
 */
#include "Calumno.h"

#include <cstring>
#include <iostream>

CAlumno::CAlumno()
{
    CopiarTexto(nombre, "VACIO");
    CopiarTexto(direccion, "SIN DIRECCION");
    notas[0] = 0.0F;
}

CAlumno::CAlumno(char* unNombre, char* unaDireccion, float* unasNotas)
{
    CopiarTexto(nombre, unNombre);
    CopiarTexto(direccion, unaDireccion);
    // One element is read, so the caller's array needs at least one.
    notas[0] = unasNotas[0];
}

CAlumno::CAlumno(CAlumno& otro)
{
    CopiarTexto(nombre, otro.nombre);
    CopiarTexto(direccion, otro.direccion);
    notas[0] = otro.notas[0];
}

CAlumno& CAlumno::operator=(CAlumno& otro)
{
    // A copy onto itself has nothing to do.
    if (this != &otro) {
        CopiarTexto(nombre, otro.nombre);
        CopiarTexto(direccion, otro.direccion);
        notas[0] = otro.notas[0];
    }
    return *this;
}

void CAlumno::Visualizar()
{
    std::cout << std::endl << nombre << std::endl << "Direccion:" << direccion << std::endl << "Notas:" << notas[0];
}

void CAlumno::Introducir()
{
    std::cout << "Intro nombre" << std::endl;
    // The result is not looked at, so end of input does not stop the prompts of later records.
    LeerPalabra(std::cin, nombre);
}

int CAlumno::operator==(CAlumno& otro)
{
    return std::strcmp(nombre, otro.nombre) == 0 ? 1 : 0;
}

int CAlumno::operator!=(CAlumno& otro)
{
    return (*this == otro) == 0 ? 1 : 0;
}

int CAlumno::operator>(CAlumno& otro)
{
    // Byte values decide, not the alphabet: "ana" (0x61) is greater than "Zoe" (0x5A), giving 1.
    return std::strcmp(nombre, otro.nombre) > 0 ? 1 : 0;
}

int CAlumno::operator<(CAlumno& otro)
{
    return std::strcmp(nombre, otro.nombre) < 0 ? 1 : 0;
}
