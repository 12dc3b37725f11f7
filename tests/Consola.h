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

#endif
