// Test fixture: the program on a pseudo-terminal as a child of the test, answered as a person would.
#ifndef ALUMNOS_PRUEBAS_TERMINAL_H
#define ALUMNOS_PRUEBAS_TERMINAL_H

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Pantalla.h"
#include "Pseudoterminal.h"

// Whether the program runs under qemu-user, as a cross build's tests run it: a case that qemu cannot
// carry skips itself there, with its reason.
#ifdef ALUMNOS_BAJO_QEMU
constexpr bool kBajoQemu = true;
#else
constexpr bool kBajoQemu = false;
#endif

// A parameterised case is named by its description.
template <typename Caso> std::string NombreDelCaso(const ::testing::TestParamInfo<Caso>& parametro)
{
    return parametro.param.descripcion;
}

// Appends 'mas' to the variable 'nombre' of the environment that the program inherits.
inline void AnadirAlEntorno(const char* nombre, const std::string& mas)
{
    const char* const antes = std::getenv(nombre);
    setenv(nombre, (std::string(antes != nullptr ? antes : "") + mas).c_str(), 1);
}

class Terminal : public ::testing::Test {
protected:
    // Starts the program; 'preparar' sets up, in the child, what the program inherits.
    void Arrancar(const std::function<void()>& preparar = [] {})
    {
        pty.Arrancar({ALUMNOS_PROGRAMA}, preparar);
    }

    // Answers each prompt, one line after the other, up to the pause; 'antesDeBuscar' runs once the
    // search prompt is shown.
    void LlegarALaPausa(
        const std::function<void()>& antesDeBuscar = [] {}, Lugar desde = Lugar())
    {
        const Llamada llamada(desde);
        for (const std::string nombre : {"Luis", "Ana", "Pedro"}) {
            ASSERT_HASTA(pty.Muestra("Intro nombre\r\n"));
            pty.Teclear(nombre + "\r");
            ASSERT_HASTA(pty.Muestra(nombre + "\r\n"));
        }
        ASSERT_HASTA(pty.Muestra("Introduzca alumno a buscar"));
        antesDeBuscar();
        pty.Teclear("Ana\r");
        ASSERT_HASTA(pty.Muestra(kAviso));
    }

    // Ended with status 'codigo', and the terminal has the settings it had before the program started.
    void ComprobarFin(int codigo = 0, Lugar desde = Lugar())
    {
        const Llamada llamada(desde);
        EXPECT_TRUE(SalioCon(pty.Fin(), codigo));
        EXPECT_TRUE(MismosAjustes(pty.Ajustes(), pty.iniciales));
    }

    // The program ended by 'senal', the way that signal always ends it, with the terminal's settings as
    // they were before it started.
    void ComprobarFinPorSenal(int senal, Lugar desde = Lugar())
    {
        const Llamada llamada(desde);
        EXPECT_TRUE(MurioPor(pty.Fin(), senal));
        EXPECT_TRUE(MismosAjustes(pty.Ajustes(), pty.iniciales));
    }

    // The whole screen of a run ended by a key: the echo of each answer, the dialogue, the prompt on
    // the report's line, no echo of the key, and the line ended.
    static std::string PantallaCompleta()
    {
        return EnPantalla(DialogoConEco() + kAviso + "\n");
    }

    Pseudoterminal pty;
};

// A signal as it comes to the program: from the keyboard, or sent.
struct CasoSenal {
    std::string descripcion;
    std::string teclas;  // sent from the keyboard, or empty to send 'senal' with kill
    int senal;
    const char* fueraDeQemu = nullptr;  // why qemu-user cannot carry the case, where it cannot
};

// Sends the case's signal to the program on 'pty': its keys from the keyboard, or the signal itself.
inline void EnviarSenal(Pseudoterminal& pty, const CasoSenal& caso)
{
    if (!caso.teclas.empty()) {
        pty.Teclear(caso.teclas);
    } else {
        ASSERT_TRUE(Enviar(pty.hijo, caso.senal));
    }
}

#endif
