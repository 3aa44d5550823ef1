// A codec library loaded when the first picture of its format is decoded, not with the program:
// libtiff and OpenJPEG, with what they pull in (WebP, LERC, JBIG, deflate), hold about half a
// megabyte of every process that links them, and a client seldom meets such a picture.
#pragma once

#include <initializer_list>

namespace dib_library {

// The first of names that loads (by the dynamic loader's search), kept loaded for the life of the
// process; null when none loads.
void* Open(std::initializer_list<const char*> names);

// The address of the call name in library; null when it lacks it.
void* Find(void* library, const char* name);

// Fills *call with the call name of library; false when it lacks it.
template <typename F>
bool Find(void* library, const char* name, F* call) {
  *call = reinterpret_cast<F>(Find(library, name));
  return *call != nullptr;
}

}  // namespace dib_library

// Declares the struct Calls, one member for each name of the list macro LIST (X(name) X(name)...)
// typed as the library's header declares that call, and const Calls* Getter(): the calls looked
// up once in the first of the library names (the arguments after LIST) that loads; null when none
// loads or it lacks one of the calls.
#define DIB_LIBRARY_CALLS(Calls, Getter, LIST, ...)          \
  struct Calls {                                             \
    LIST(DIB_LIBRARY_MEMBER)                                 \
  };                                                         \
  const Calls* Getter() {                                    \
    static const Calls* const calls = []() -> const Calls* { \
      static Calls c;                                        \
      void* library = dib_library::Open({__VA_ARGS__});      \
      bool all = library != nullptr;                         \
      LIST(DIB_LIBRARY_FIND)                                 \
      return all ? &c : nullptr;                             \
    }();                                                     \
    return calls;                                            \
  }
#define DIB_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
#define DIB_LIBRARY_FIND(name) all = all && dib_library::Find(library, #name, &c.name);
