// The student list: construction and copy, input, display, the exchange sort and the lookup.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CLista.h"
#include "Consola.h"
#include "Pantalla.h"

namespace {

// Records with the given names, each with its own address so moves can be followed.
std::vector<CAlumno> Registros(const std::vector<std::string>& nombres)
{
    // The vector starts with default records and each is then replaced by assignment. Record i
    // gets address "D" plus i and grade i, so index 2 shows as D2 with grade 2.
    std::vector<CAlumno> registros(nombres.size());
    for (std::size_t i = 0; i < nombres.size(); ++i) {
        std::string nombre = nombres[i];
        std::string direccion = "D" + std::to_string(i);
        float notas[3] = {static_cast<float>(i), 0.0F, 0.0F};
        CAlumno registro(nombre.data(), direccion.data(), notas);
        registros[i] = registro;
    }
    return registros;
}

// The whole display of a list whose records come from Registros, in the order of indices.
std::string Listado(const std::vector<std::string>& nombres, const std::vector<int>& indices)
{
    // The list writes one line end of its own before the records, so even an empty list displays
    // "\n".
    std::string texto = "\n";
    for (int i : indices) {
        texto += Ficha(nombres[i], "D" + std::to_string(i), std::to_string(i));
    }
    return texto;
}

class Lista : public ConsolaRedirigida {
protected:
    // Output still pending, such as prompts, is dropped first, so the result is this display
    // alone. A test that checks prompts must collect them before calling it.
    std::string Mostrar(CLista& lista)
    {
        Recoger();
        lista.Visualizar();
        return Recoger();
    }
};

TEST_F(Lista, UnaListaNuevaTieneRegistrosPorDefecto)
{
    CLista lista(3);
    EXPECT_EQ(Mostrar(lista), "\n" + Ficha("VACIO") + Ficha("VACIO") + Ficha("VACIO"));
    char vacio[] = "VACIO";
    // All three names are equal, so the lookup must stop at the first.
    EXPECT_EQ(lista.BuscarAlumno(vacio), 0);
}

TEST_F(Lista, LaListaVaciaSoloEscribeSuFinDeLinea)
{
    // The typed word is bait: with no records, nothing may read it, and the last check finds it
    // still waiting.
    Teclear("Ana");
    CLista lista(0);
    lista.Introducir();
    lista.OrdenarLista();
    char ana[] = "Ana";
    EXPECT_EQ(lista.BuscarAlumno(ana), -1);
    EXPECT_EQ(Mostrar(lista), "\n");
    EXPECT_EQ(Siguiente(), "Ana");
}

TEST_F(Lista, IntroducirLeeCadaNombreEnOrdenYSinEntradaDejaLosRestantesVacios)
{
    const struct {
        const char* teclas;
        const char* nombres[3];
    } casos[] = {{"Luis\nAna Pedro", {"Luis", "Ana", "Pedro"}},
                 {"Luis", {"Luis", "VACIO", "VACIO"}},
                 {"", {"VACIO", "VACIO", "VACIO"}}};
    // In the second case "Luis" fills the first record and the two later reads find no input, so
    // those records keep their default name.
    for (const auto& caso : casos) {
        Teclear(caso.teclas);
        CLista lista(3);
        lista.Introducir();
        // Every prompt is written, whether or not a word came for it.
        EXPECT_EQ(Recoger(), "Intro nombre\nIntro nombre\nIntro nombre\n") << caso.teclas;
        EXPECT_EQ(Mostrar(lista), "\n" + Ficha(caso.nombres[0]) + Ficha(caso.nombres[1]) + Ficha(caso.nombres[2]))
            << caso.teclas;
    }
}

struct CasoOrden {
    const char* descripcion;
    std::vector<std::string> nombres;
    std::vector<int> orden;  // original indices, in the order expected after sorting
};

// Lista is already a gtest fixture, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class Orden : public Lista, public ::testing::WithParamInterface<CasoOrden> {};

TEST_P(Orden, OrdenaPorBytesDelNombreYMueveElRegistroEntero)
{
    const CasoOrden& caso = GetParam();
    std::vector<CAlumno> registros = Registros(caso.nombres);
    CLista lista(static_cast<int>(registros.size()), registros.data());
    lista.OrdenarLista();
    // Address and grade carry the original index, so a sort that swapped only the names would
    // show, say, Ana with D0 instead of D1.
    EXPECT_EQ(Mostrar(lista), Listado(caso.nombres, caso.orden)) << caso.descripcion;
}

// Each index list reads as "who stands here now": Luis, Ana, Pedro becomes {1, 0, 2}. The case
// with equal names demands a stable sort: the Anas at 0, 2 and 3 keep that order, then come Bea
// (4) and Zoe (1), so equal neighbours must not be exchanged.
INSTANTIATE_TEST_SUITE_P(
    Casos, Orden,
    ::testing::Values(CasoOrden{"tres nombres", {"Luis", "Ana", "Pedro"}, {1, 0, 2}},
                      CasoOrden{"mayusculas primero", {"b", "B", "a"}, {1, 2, 0}},
                      CasoOrden{"ya ordenada", {"Ana", "Luis", "Pedro"}, {0, 1, 2}},
                      CasoOrden{"al reves necesita todas las pasadas", {"e", "d", "c", "b", "a"}, {4, 3, 2, 1, 0}},
                      CasoOrden{"prefijo primero", {"Anabel", "Ana", "An"}, {2, 1, 0}},
                      CasoOrden{"bytes altos al final", {"\xC1ngel", "zoe", "Ana"}, {2, 1, 0}},
                      CasoOrden{"iguales conservan su orden", {"Ana", "Zoe", "Ana", "Ana", "Bea"}, {0, 2, 3, 4, 1}},
                      CasoOrden{"un solo registro", {"Ana"}, {0}}));

TEST_F(Lista, ElConstructorConRegistrosNoGuardaElArrayDelLlamante)
{
    std::vector<CAlumno> registros = Registros({"Luis", "Ana"});
    CLista lista(2, registros.data());
    CAlumno otro;
    // The caller's first element is replaced after construction; the list must still show Luis
    // with D0.
    registros[0] = otro;
    EXPECT_EQ(Mostrar(lista), Listado({"Luis", "Ana"}, {0, 1}));
}

TEST_F(Lista, LaCopiaNoCompartNadaConLaOriginal)
{
    std::vector<CAlumno> registros = Registros({"Luis", "Ana", "Pedro"});
    CLista original(3, registros.data());
    CLista copia(original);
    EXPECT_EQ(Mostrar(copia), Listado({"Luis", "Ana", "Pedro"}, {0, 1, 2}));

    // One word for three records: the copy's first becomes Xavi while Ana and Pedro stay, their
    // reads finding no input. Sorted, the copy is Ana, Pedro, Xavi, hence index 2 below.
    Teclear("Xavi");
    copia.Introducir();
    copia.OrdenarLista();
    EXPECT_EQ(Mostrar(original), Listado({"Luis", "Ana", "Pedro"}, {0, 1, 2}));
    char xavi[] = "Xavi";
    EXPECT_EQ(original.BuscarAlumno(xavi), -1);
    EXPECT_EQ(copia.BuscarAlumno(xavi), 2);
}

struct CasoBusqueda {
    std::string buscado;
    int posicion;
};

class Busqueda : public ::testing::TestWithParam<CasoBusqueda> {};

TEST_P(Busqueda, DaElPrimerIndiceConEseNombreEnteroOMenosUno)
{
    // 99 bytes is the longest name a record keeps, so this one is stored whole and can be found by
    // its full text.
    const std::string k99(99, 'n');
    std::vector<CAlumno> registros = Registros({"Ana", "Luis", "Pedro", "Luis", k99});
    CLista lista(static_cast<int>(registros.size()), registros.data());
    std::string buscado = GetParam().buscado;
    EXPECT_EQ(lista.BuscarAlumno(buscado.data()), GetParam().posicion);
}

// "Luis" stands at 1 and 3, and the first wins. "Ped" and "Pedros" fail because a prefix in either
// direction is no match. "VACIO" is absent since every default record was overwritten. The
// 5000-byte text checks that a search far longer than a stored name is handled without being cut.
INSTANTIATE_TEST_SUITE_P(Casos, Busqueda,
                         ::testing::Values(CasoBusqueda{"Ana", 0}, CasoBusqueda{"Pedro", 2}, CasoBusqueda{"Luis", 1},
                                           CasoBusqueda{"ana", -1}, CasoBusqueda{"Ped", -1}, CasoBusqueda{"Pedros", -1},
                                           CasoBusqueda{"", -1}, CasoBusqueda{"VACIO", -1},
                                           CasoBusqueda{std::string(99, 'n'), 4},
                                           // Cut to 99 bytes it would equal the last name.
                                           CasoBusqueda{std::string(100, 'n'), -1},
                                           CasoBusqueda{std::string(5000, 'n'), -1}));

}  // namespace
