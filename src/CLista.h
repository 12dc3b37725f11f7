// CLista: a fixed number of student records in one heap array, with input, display, sort and lookup by name.
#ifndef ALUMNOS_CLISTA_H
#define ALUMNOS_CLISTA_H

#include "Calumno.h"

class CLista {
public:
    // List of n default records.
    explicit CLista(int n);
    // List of n records assigned from the caller's first n records; the caller's array is not kept.
    CLista(int n, CAlumno* origen);
    // Deep copy: the two lists share nothing afterwards.
    CLista(const CLista& otra);
    // Assigning lists is not offered: the implicit one would share the array and free it twice.
    CLista& operator=(const CLista&) = delete;
    // Destroys the records, last to first, and releases the array.
    ~CLista();
    // Writes one line end, then every record in index order.
    void Visualizar();
    // Reads every record's name in index order.
    void Introducir();
    // Index of the first record named exactly nombre, or -1 when none is (or nombre cannot fit a name).
    int BuscarAlumno(char* nombre);
    // Sorts the records into ascending byte order of name, stably, with all n-1 exchange passes.
    void OrdenarLista();

private:
    // Number of records, fixed at construction.
    int numAlumnos;
    // The numAlumnos records, one array owned by the list.
    CAlumno* alumnos;
};

#endif
