// CAlumno: one student record, a name, an address and grades, compared by name only.
#ifndef ALUMNOS_CALUMNO_H
#define ALUMNOS_CALUMNO_H

#include "Texto.h"

class CAlumno {
public:
    // Empty record: name "VACIO", address "SIN DIRECCION", first grade 0.
    CAlumno();
    // Record from a name, an address and the first of a grade array; overlong texts are cut at TAM-1 bytes.
    CAlumno(char* unNombre, char* unaDireccion, float* unasNotas);
    // Copies name, address and first grade.
    CAlumno(CAlumno& otro);
    // Owns nothing, so does nothing.
    ~CAlumno() = default;
    // Copies name, address and first grade.
    CAlumno& operator=(CAlumno& otro);
    // Writes the record to standard output: line end, name, address line, grade (no line end after it).
    void Visualizar();
    // Prompts for the name and reads it as one word from standard input.
    void Introducir();
    // 1 when both names are the same text, else 0.
    int operator==(CAlumno& otro);
    // 1 when the names differ, else 0.
    int operator!=(CAlumno& otro);
    // 1 when this name sorts strictly after the other's in byte order, else 0.
    int operator>(CAlumno& otro);
    // 1 when this name sorts strictly before the other's in byte order, else 0.
    int operator<(CAlumno& otro);

private:
    // The student's name: NUL-terminated, at most TAM-1 bytes.
    char nombre[TAM];
    // The student's address: NUL-terminated, at most TAM-1 bytes.
    char direccion[TAM];
    // The grades; only the first is ever set, copied or shown.
    float notas[3];
};

#endif
