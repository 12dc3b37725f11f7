// The student record: defaults, construction, copying, display, name input and comparisons.
#include <string>

#include <gtest/gtest.h>

#include "Calumno.h"
#include "Consola.h"
#include "Pantalla.h"

namespace {

using Alumno = ConsolaRedirigida;

// The constructor is given writable buffers, so both texts are first copied into local strings.
// These die on return, which is sound only because the record keeps its own copies. The grade goes
// first in the array, the one the display shows.
CAlumno Nuevo(const std::string& nombreDado, const std::string& direccionDada = "", float nota = 0.0F)
{
    std::string nombre = nombreDado;
    std::string direccion = direccionDada;
    float notas[3] = {nota, 0.0F, 0.0F};
    return CAlumno(nombre.data(), direccion.data(), notas);
}

TEST_F(Alumno, ElRegistroPorDefectoSeMuestraVacioYSinFinDeLineaTrasLaNota)
{
    // The expected text is spelled out in full. It ends at the grade, so consecutive records are
    // separated only by the line end that opens each one.
    CAlumno alumno;
    alumno.Visualizar();
    EXPECT_EQ(Recoger(), "\nVACIO\nDireccion:SIN DIRECCION\nNotas:0");
}

TEST_F(Alumno, LaNotaSeEscribeEnFormatoGeneralDeSeisCifras)
{
    const struct {
        float nota;
        const char* texto;
    } casos[] = {{0.0F, "0"}, {7.5F, "7.5"}, {10.0F, "10"}, {1.0F / 3.0F, "0.333333"}, {1234567.0F, "1.23457e+06"}};
    // Six significant digits, not six decimals: 1/3 gives 0.333333, while 1234567 needs seven
    // digits, so it is rounded and switches to an exponent, 1.23457e+06.
    for (const auto& caso : casos) {
        std::string nombre = "Ana";
        std::string direccion;
        float notas[3] = {caso.nota, 0.0F, 0.0F};
        CAlumno alumno(nombre.data(), direccion.data(), notas);
        alumno.Visualizar();
        EXPECT_EQ(Recoger(), "\nAna\nDireccion:\nNotas:" + std::string(caso.texto)) << caso.texto;
    }
}

TEST_F(Alumno, ElConstructorNoGuardaLosTextosDelLlamanteYCortaLosLargos)
{
    std::string nombre = "Ana";
    std::string direccion = "Calle Mayor";
    float notas[3] = {5.0F, 0.0F, 0.0F};
    CAlumno alumno(nombre.data(), direccion.data(), notas);
    // The record must have copied the texts: changing the caller's leaves it as it was.
    // cppcheck-suppress unreadVariable
    nombre[0] = 'X';
    // cppcheck-suppress unreadVariable
    direccion[0] = 'X';
    // This array is used again below, so the cut record is expected to show 9 while the first one
    // still shows 5.
    notas[0] = 9.0F;
    alumno.Visualizar();
    EXPECT_EQ(Recoger(), Ficha("Ana", "Calle Mayor", "5"));

    std::string largo(150, 'n');
    std::string lejos(300, 'd');
    CAlumno cortado(largo.data(), lejos.data(), notas);
    cortado.Visualizar();
    EXPECT_EQ(Recoger(), Ficha(std::string(99, 'n'), std::string(99, 'd'), "9"));
}

TEST_F(Alumno, CopiaYAsignacionCopianTodoYNoComparten)
{
    CAlumno original = Nuevo("Luis", "Sol 3", 6.5F);
    CAlumno copia(original);
    CAlumno asignado;
    asignado = original;
    copia.Visualizar();
    asignado.Visualizar();
    EXPECT_EQ(Recoger(), Ficha("Luis", "Sol 3", "6.5") + Ficha("Luis", "Sol 3", "6.5"));

    // Both copies are overwritten with another record; had either shared storage with the
    // original, its display would change.
    CAlumno otro = Nuevo("Eva");
    copia = otro;
    asignado = otro;
    original.Visualizar();
    EXPECT_EQ(Recoger(), Ficha("Luis", "Sol 3", "6.5"));

    // Self-assignment must leave the record intact: an operator that cleared its own texts before
    // copying would lose them here.
    CAlumno& mismo = original;
    original = mismo;
    original.Visualizar();
    EXPECT_EQ(Recoger(), Ficha("Luis", "Sol 3", "6.5"));
}

TEST_F(Alumno, IntroducirPideElNombreYLeeUnaPalabra)
{
    // Leading line ends and spaces are skipped and reading stops at the next space, so "Juan" is
    // stored and "Perez" stays in the input.
    Teclear("\n\n   Juan Perez\n");
    CAlumno alumno = Nuevo("x", "Sol 3", 4.0F);
    alumno.Introducir();
    EXPECT_EQ(Recoger(), "Intro nombre\n");
    alumno.Visualizar();
    // Only the name changes; the rest of the line waits for the next read.
    EXPECT_EQ(Recoger(), Ficha("Juan", "Sol 3", "4"));
    EXPECT_EQ(Siguiente(), "Perez");
}

TEST_F(Alumno, SinEntradaElNombreQuedaComoEstaba)
{
    Teclear("");
    CAlumno alumno;
    alumno.Introducir();
    alumno.Visualizar();
    EXPECT_EQ(Recoger(), "Intro nombre\n" + Ficha("VACIO"));
}

TEST_F(Alumno, UnaPalabraDemasiadoLargaGuarda99BytesYSeConsumeEntera)
{
    // Of the 150 letters 99 are stored and the other 51 dropped; if they stayed in the input, the
    // next read would return them instead of "Luis".
    Teclear(std::string(150, 'a') + " Luis");
    CAlumno alumno;
    alumno.Introducir();
    alumno.Visualizar();
    EXPECT_EQ(Recoger(), "Intro nombre\n" + Ficha(std::string(99, 'a')));
    EXPECT_EQ(Siguiente(), "Luis");
}

// Expected results, 1 or 0, of the four operators applied as izquierda op derecha.
struct CasoComparacion {
    const char* izquierda;
    const char* derecha;
    int igual;
    int distinto;
    int mayor;
    int menor;
};

class Comparacion : public ::testing::TestWithParam<CasoComparacion> {};

TEST_P(Comparacion, ComparaSoloLosNombresPorBytes)
{
    const CasoComparacion& caso = GetParam();
    // Different addresses and grades on each side: they must take no part.
    CAlumno a = Nuevo(caso.izquierda, "Norte", 1.0F);
    CAlumno b = Nuevo(caso.derecha, "Sur", 9.0F);
    EXPECT_EQ(a == b, caso.igual);
    EXPECT_EQ(a != b, caso.distinto);
    EXPECT_EQ(a > b, caso.mayor);
    EXPECT_EQ(a < b, caso.menor);
}

// Case matters: 'Z' (0x5A) sorts before 'a' (0x61). A prefix sorts before the longer name. Byte
// 0xC1 sorts after 'z' (0x7A) only if bytes are compared as unsigned; as signed chars it would be
// negative and come first.
INSTANTIATE_TEST_SUITE_P(
    Casos, Comparacion,
    ::testing::Values(CasoComparacion{"Ana", "Ana", 1, 0, 0, 0}, CasoComparacion{"Ana", "ana", 0, 1, 0, 1},
                      CasoComparacion{"Zoe", "ana", 0, 1, 0, 1}, CasoComparacion{"ana", "Zoe", 0, 1, 1, 0},
                      CasoComparacion{"Anabel", "Ana", 0, 1, 1, 0}, CasoComparacion{"Ana", "Anabel", 0, 1, 0, 1},
                      CasoComparacion{"\xC1ngel", "zoe", 0, 1, 1, 0}, CasoComparacion{"", "Ana", 0, 1, 0, 1}));

}  // namespace
