// What ortzhost knows of the library's entries that a script calls: whether each returns nothing
// and what kind each parameter is, taken from the library's own declarations, so that a word is
// passed as what the entry expects (or refused before anything runs) and never read as another.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

namespace ortzhost {

enum class ParamKind { Integer, Text, Pointer };

struct EntrySignature {
    bool returns_nothing = false;
    std::vector<ParamKind> params;
};

template <class T> constexpr ParamKind param_kind() {
    if constexpr (std::is_same_v<std::remove_cv_t<T>, const char*> ||
                  std::is_same_v<std::remove_cv_t<T>, char*>)
        return ParamKind::Text;
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return ParamKind::Integer;
    else
        return ParamKind::Pointer;
}

// The signature of a function as its declaration gives it.
template <class R, class... A> EntrySignature signature_of(R (*)(A...)) {
    return {std::is_void_v<R>, {param_kind<A>()...}};
}

// The declaration of a known entry; nullptr for any other name.
const EntrySignature* entry_signature(const std::string& name);

// Why these words cannot be the arguments of the entry ("" when they can): more words than it
// takes, a word that is no integer for an integer parameter, or any word for a pointer parameter
// other than a text. An entry ortzhost knows no declaration of takes no words.
std::string entry_arguments_fault(const std::string& name, const EntrySignature* signature,
                                  const std::vector<std::string>& words);

} // namespace ortzhost
