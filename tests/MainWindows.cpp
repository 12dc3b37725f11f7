// The Windows test programs' main: googletest's, which then waits, under Wine, until every thread the
// process started has begun before it returns.
//
// Wine 8.0 ends the other threads of a process that exits with SIGQUIT, and its handler for it reads
// the thread's segment registers before the thread's own start-up has set them: a thread still
// starting when the process exits takes the whole process down, after every test has passed.
// googletest starts such a thread (the watcher of the first thread to use a per-thread value, as
// SCOPED_TRACE does) and returns from the tests without waiting for it. A crash of the program's own
// on its way out still ends the process with a failure status, which this main sees to as well.
#include "HilosWindows.h"

// Without the RPC headers, whose 'byte' the tests' helpers would shadow.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>

#include <gtest/gtest.h>

#include "Espera.h"

namespace {

// The threads of this process that have begun and not yet ended, as their ids; 0 is a free slot. All
// zero before any code runs, so the loader's calls below may use it before any constructor has run.
std::array<std::atomic<DWORD>, 64> arrancados{};

void Anotar(DWORD hilo)
{
    for (auto& lugar : arrancados) {
        DWORD libre = 0;
        if (lugar.compare_exchange_strong(libre, hilo)) {
            return;
        }
    }
    // With no slot left the thread reads as not begun, and the wait below runs to its bound.
}

void Borrar(DWORD hilo)
{
    for (auto& lugar : arrancados) {
        DWORD propio = hilo;
        if (lugar.compare_exchange_strong(propio, 0)) {
            return;
        }
    }
}

bool Anotado(DWORD hilo)
{
    return std::any_of(arrancados.begin(), arrancados.end(),
                       [hilo](const std::atomic<DWORD>& lugar) { return lugar.load() == hilo; });
}

// Called by the loader in each new thread once it has set that thread up, before the thread's own code,
// and again in it as it ends: a thread that is ending reads as not begun until it has gone.
void NTAPI AlHilo(PVOID /*modulo*/, DWORD razon, PVOID /*reservado*/)
{
    if (razon == DLL_THREAD_ATTACH) {
        Anotar(GetCurrentThreadId());
    } else if (razon == DLL_THREAD_DETACH) {
        Borrar(GetCurrentThreadId());
    }
}

// Wine's ntdll exports its version; Windows' does not.
bool BajoWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Ends the process with the code of an exception that nothing handled, after a line that names it.
// Wine 8.0 hands such an exception to its debugger, which, on a busy machine, often lets the process
// end with status 0: a crash would then pass for a success.
LONG WINAPI AlFallo(EXCEPTION_POINTERS* fallo)
{
    const EXCEPTION_RECORD& excepcion = *fallo->ExceptionRecord;
    char linea[96];
    const int largo = std::snprintf(linea, sizeof linea, "Unhandled exception 0x%08lx at %p\n",
                                    static_cast<unsigned long>(excepcion.ExceptionCode), excepcion.ExceptionAddress);
    if (largo > 0) {
        DWORD escritos = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), linea, static_cast<DWORD>(largo), &escritos, nullptr);
    }
    TerminateProcess(GetCurrentProcess(), excepcion.ExceptionCode);
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

// The C runtime's TLS directory takes every callback placed between its own .CRT$XLA and .CRT$XLZ.
extern "C" {
__attribute__((section(".CRT$XLM"), used)) extern const PIMAGE_TLS_CALLBACK alumnos_al_hilo = AlHilo;
}

bool HilosArrancados()
{
    // A thread is listed from its creation, before it has run at all.
    const HANDLE lista = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (lista == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD proceso = GetCurrentProcessId();
    const DWORD propio = GetCurrentThreadId();
    THREADENTRY32 hilo{};
    hilo.dwSize = sizeof hilo;
    bool todos = true;
    for (BOOL hay = Thread32First(lista, &hilo); hay && todos; hay = Thread32Next(lista, &hilo)) {
        if (hilo.th32OwnerProcessID == proceso && hilo.th32ThreadID != propio) {
            todos = Anotado(hilo.th32ThreadID);
        }
    }
    CloseHandle(lista);
    return todos;
}

int main(int argc, char** argv)
{
    SetUnhandledExceptionFilter(AlFallo);
    testing::InitGoogleTest(&argc, argv);
    const int resultado = RUN_ALL_TESTS();
    // Bounded as every wait of the tests is: a thread that has not begun by then is stuck for a reason
    // of its own, which the line says; the verdict stays the tests'.
    if (BajoWine() && !Hasta(HilosArrancados)) {
        std::fputs("A thread of this process had not begun when the tests ended: Wine may crash at exit\n", stderr);
    }
    return resultado;
}
