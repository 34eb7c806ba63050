#pragma once

// Libraries opened at run time instead of linked, so that a run that never needs them does not
// pay for loading them (and their dependencies) at start-up.
namespace platform {

// Opens the shared library `name` (its file name, as the system's loader looks it up) for the
// rest of the process: it is never closed, since handles and callbacks of it may live until the
// process ends. nullptr when it cannot be loaded.
void* OpenRunTimeLibrary(const char* name);

// The address of the library's function `name`; nullptr when the library has none of that name.
void* FindLibraryFunction(void* library, const char* name);

// Sets `into` to the library's function `name`; false when the library has none of that name.
template <typename Function>
bool ResolveFunction(void* library, const char* name, Function& into) {
  into = reinterpret_cast<Function>(FindLibraryFunction(library, name));
  return into != nullptr;
}

}  // namespace platform
