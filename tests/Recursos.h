// Test helpers: descriptors and files of a test's own, closed and removed however the test ends.
#ifndef ALUMNOS_PRUEBAS_RECURSOS_H
#define ALUMNOS_PRUEBAS_RECURSOS_H

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

// A descriptor, closed when its holder goes.
class Descriptor {
public:
    explicit Descriptor(int abierto = -1) : numero(abierto)
    {
    }

    ~Descriptor()
    {
        Cerrar();
    }

    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    // Closes the one held, if any, and holds 'nuevo'.
    void Tomar(int nuevo)
    {
        Cerrar();
        numero = nuevo;
    }

    // Closes the one held, if any.
    void Cerrar()
    {
        if (numero >= 0) {
            close(numero);
            numero = -1;
        }
    }

    // The one held, -1 if none.
    int Numero() const
    {
        return numero;
    }

private:
    int numero;
};

// A file in the temporary folder named for this process and 'que', removed when its holder goes,
// whoever made it. One found there already was left by a killed run whose number this process now
// has, and goes first.
class FicheroTemporal {
public:
    explicit FicheroTemporal(const std::string& que)
        : ruta(::testing::TempDir() + "alumnos-" + std::to_string(getpid()) + "-" + que)
    {
        static_cast<void>(std::remove(ruta.c_str()));
    }

    ~FicheroTemporal()
    {
        static_cast<void>(std::remove(ruta.c_str()));
    }

    FicheroTemporal(const FicheroTemporal&) = delete;
    FicheroTemporal& operator=(const FicheroTemporal&) = delete;

    // In a child about to start a command: 'descriptor' writes the file, from its start.
    void Redirigir(int descriptor) const
    {
        dup2(open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), descriptor);
    }

    // What the file holds now.
    std::string Contenido() const
    {
        std::ifstream fichero(ruta, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(fichero)), std::istreambuf_iterator<char>());
    }

    const std::string ruta;  // where it is
};

#endif
