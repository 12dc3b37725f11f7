// Test helper: what a screen is expected to show: the worked example's dialogue, the pause's prompt,
// the answers typed and their echo, and the terminal's rendering of a text.
#ifndef ALUMNOS_PRUEBAS_PANTALLA_H
#define ALUMNOS_PRUEBAS_PANTALLA_H

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Espera.h"

inline const char kAviso[] = "Presione una tecla para continuar . . . ";
// The example's four answers typed at once, and how the terminal echoes them.
inline const char kRespuestas[] = "Luis\rAna\rPedro\rAna\r";
inline const char kEcoDeRespuestas[] = "Luis\r\nAna\r\nPedro\r\nAna\r\n";
// A paste of four lines, as a terminal sends it, each line ended by a carriage return.
inline const char kPegado[] = "echo linea-uno-de-cuatro\recho linea-dos-de-cuatro\recho linea-tres-de-cuatro\r"
                              "echo linea-cuatro-de-cuatro\r";

// The display of one record, as the record itself writes it.
inline std::string Ficha(const std::string& nombre, const std::string& direccion = "SIN DIRECCION",
                         const std::string& nota = "0")
{
    return "\n" + nombre + "\nDireccion:" + direccion + "\nNotas:" + nota;
}

// The example run up to the report: as a console shows it, with the echo of each answer as it is
// typed, or as the program writes it, without.
inline std::string Dialogo(bool conEco)
{
    const auto eco = [conEco](const char* respuesta) { return conEco ? std::string(respuesta) : std::string(); };
    return "Intro nombre\n" + eco("Luis\n") + "Intro nombre\n" + eco("Ana\n") + "Intro nombre\n" + eco("Pedro\n") +
           "\n" + Ficha("Luis") + Ficha("Ana") + Ficha("Pedro") + "\n" + Ficha("Ana") + Ficha("Luis") + Ficha("Pedro") +
           "\nIntroduzca alumno a buscar" + eco("Ana\n") + "\nAlumno encontrado en posicion: 0";
}

inline std::string DialogoConEco()
{
    return Dialogo(true);
}

// What a terminal shows of a text: each line end as CR LF, as its ordinary output settings make it.
inline std::string EnPantalla(const std::string& texto)
{
    std::string pantalla;
    for (char c : texto) {
        if (c == '\n') {
            pantalla += '\r';
        }
        pantalla += c;
    }
    return pantalla;
}

// Whether the whole 'pantalla' is what a terminal shows of one of 'correctas', where more than one
// screen is right; 'vista' is then that one, for the test to go on from. If none, the report prints
// each of them and the screen, escaped.
inline ::testing::AssertionResult EsUnaDe(const std::string& pantalla, const std::vector<std::string>& correctas,
                                          std::string& vista)
{
    const auto una = std::find_if(correctas.begin(), correctas.end(), [&pantalla](const std::string& correcta) {
        return pantalla == EnPantalla(correcta);
    });
    if (una != correctas.end()) {
        vista = *una;
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult fallo = ::testing::AssertionFailure();
    fallo << "the screen is none of the " << correctas.size() << " right ones\n";
    for (std::size_t i = 0; i < correctas.size(); ++i) {
        fallo << "right one " << i + 1 << " " << EscapadoPorLineas(EnPantalla(correctas[i]));
    }
    return fallo << "the screen " << EscapadoPorLineas(pantalla);
}

#endif
