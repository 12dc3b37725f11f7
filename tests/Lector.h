// Test helpers: a reader of what a terminal or a pipe shows, kept whole for the test and its report,
// and a pipe read so.
#ifndef ALUMNOS_PRUEBAS_LECTOR_H
#define ALUMNOS_PRUEBAS_LECTOR_H

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Espera.h"
#include "Recursos.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

class Lector {
public:
    // Reads from 'abierto', which it then holds; 'cual' names it in a report.
    explicit Lector(const char* cual, int abierto = -1) : nombre(cual)
    {
        Tomar(abierto);
        Pantallas::Alta(&pantalla, cual);
    }

    ~Lector()
    {
        Pantallas::Baja(&pantalla);
    }

    Lector(const Lector&) = delete;
    Lector& operator=(const Lector&) = delete;

    // Reads from 'abierto' from now on. Reading what is there never waits; a wait is a poll with its
    // own limit.
    void Tomar(int abierto)
    {
        descriptor.Tomar(abierto);
        if (abierto >= 0) {
            fcntl(abierto, F_SETFL, fcntl(abierto, F_GETFL) | O_NONBLOCK);
        }
    }

    // Adds to 'pantalla' what is shown within 'milisegundos'; false if nothing is.
    bool Leer(int milisegundos)
    {
        return LeerUnaVez(milisegundos) > 0;
    }

    // Adds to 'pantalla' what there is now, all of it: a read that finds nothing first takes in what is
    // still on its way from the writer.
    void LeerLoQueHay()
    {
        while (LeerUnaVez(0) > 0) {
        }
    }

    // Takes in what there is; true once 'texto' has shown after what was already waited for, which it
    // then passes. A condition to wait for.
    bool Muestra(const std::string& texto)
    {
        Aguardado::Anotar(nombre, texto, &pantalla, cursor);
        LeerLoQueHay();
        const std::size_t donde = pantalla.find(texto, cursor);
        if (donde == std::string::npos) {
            return false;
        }
        cursor = donde + texto.size();
        return true;
    }

    // The same, looked at the instant something more is shown: a condition that holds as soon as
    // 'texto' arrives, for a test that answers it at once.
    bool MuestraEnCuantoLlegue(const std::string& texto)
    {
        static_cast<void>(LeerUnaVez(10));
        return Muestra(texto);
    }

    // The writer's end, as a terminal's hang-up or a reader that goes away.
    void Cerrar()
    {
        descriptor.Cerrar();
    }

    // The descriptor it reads, -1 once closed.
    int Numero() const
    {
        return descriptor.Numero();
    }

    const char* const nombre;  // what it reads, for a report
    std::string pantalla;      // everything shown so far
    std::size_t cursor = 0;    // where what was already waited for ends

protected:
    // Adds to 'pantalla' what is shown within 'milisegundos': the count of bytes, 0 if none, -1 once
    // closed or no writer has it open any more.
    int LeerUnaVez(int milisegundos)
    {
        if (descriptor.Numero() < 0) {
            return -1;
        }
        char bytes[4096];
        ssize_t n = read(descriptor.Numero(), bytes, sizeof bytes);
        if (n < 0 && errno == EAGAIN && milisegundos > 0) {
            pollfd pf{descriptor.Numero(), POLLIN, 0};
            if (poll(&pf, 1, milisegundos) <= 0) {
                return 0;
            }
            n = read(descriptor.Numero(), bytes, sizeof bytes);
        }
        if (n > 0) {
            pantalla.append(bytes, static_cast<std::size_t>(n));
            return static_cast<int>(n);
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            return -1;
        }
        return 0;
    }

private:
    Descriptor descriptor;
};

// A pipe of the test's own, both ends closed however the test ends.
class Tuberia {
public:
    explicit Tuberia(const char* nombre) : lectura(nombre)
    {
        int extremos[2];
        if (pipe(extremos) != 0) {
            ADD_FAILURE() << "no pipe: " << std::strerror(errno);
            return;
        }
        lectura.Tomar(extremos[0]);
        escritura.Tomar(extremos[1]);
    }

    Lector lectura;        // the end the test reads
    Descriptor escritura;  // the end the program is given
};

#endif
