// Test fixture: standard input and output redirected to strings for the length of one test.
#ifndef ALUMNOS_PRUEBAS_CONSOLA_H
#define ALUMNOS_PRUEBAS_CONSOLA_H

#include <iostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

class ConsolaRedirigida : public ::testing::Test {
protected:
    void SetUp() override
    {
        entradaPrevia = std::cin.rdbuf(entrada.rdbuf());
        salidaPrevia = std::cout.rdbuf(salida.rdbuf());
    }

    void TearDown() override
    {
        std::cin.rdbuf(entradaPrevia);
        std::cout.rdbuf(salidaPrevia);
    }

    // What the keyboard will deliver from now on.
    void Teclear(const std::string& texto)
    {
        entrada.str(texto);
        std::cin.clear();
    }

    // Everything written so far, and forget it.
    std::string Recoger()
    {
        std::string texto = salida.str();
        salida.str("");
        return texto;
    }

    // The next word still waiting in the input, read the ordinary way.
    static std::string Siguiente()
    {
        std::string palabra;
        std::cin >> palabra;
        return palabra;
    }

    std::stringstream entrada;
    std::stringstream salida;
    std::streambuf* entradaPrevia = nullptr;
    std::streambuf* salidaPrevia = nullptr;
};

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

#endif
