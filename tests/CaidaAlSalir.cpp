// A test program whose test passes and which then crashes on its way out, after main has returned; or
// whose test fails, and which ends as any does.
#include <gtest/gtest.h>

namespace {

// Read at the crash, so that no compiler can see that it is null.
int* volatile destino = nullptr;
// Set by the test that asks for the crash.
bool caer = false;

struct CaidaAlDestruir {
    CaidaAlDestruir() = default;
    CaidaAlDestruir(const CaidaAlDestruir&) = delete;
    CaidaAlDestruir& operator=(const CaidaAlDestruir&) = delete;
    ~CaidaAlDestruir()
    {
        if (caer) {
            *destino = 1;
        }
    }
};

const CaidaAlDestruir caida;

// It uses a per-thread value, as the unit tests do, so that the main has a thread to wait for first.
TEST(CaidaAlSalir, PasaYElProgramaCaeAlSalir)
{
    SCOPED_TRACE("antes de la salida");
    caer = true;
    SUCCEED();
}

TEST(CaidaAlSalir, FallaSinCaer)
{
    SCOPED_TRACE("antes de la salida");
    ADD_FAILURE() << "the test's own failure";
}

}  // namespace
