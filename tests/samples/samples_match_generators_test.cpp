// Every sample file committed under data/ is what its generator in tools/ writes now: the generators
// run over a copy of the source data folder, and every file they leave different from the
// committed one is compared as a model (the ids a run gives objects aside) or as text.
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The generators that write committed files under data/, in the order they build on each other
// (samplegen copies the library models stdpartgen writes).
const char* const kGenerators[] = {"stdpartgen", "dielibgen", "moldbasegen",  "housinggen",
                                   "samplegen",  "diesetgen", "holereportgen"};

// A part file with the ids of one run replaced by their order of first appearance: the objects'
// handles (the part's 16 hex digits and the object's place in it), the parts' ids inside occurrence
// paths, and the drafting ids ("#1581", "id": 1581, a section view's "sections"), which count every
// object the run made before. The part's own "uid" and its handle counter say nothing of its
// content, nor does the value an expression reading another part keeps from its last save
// ("kept": the host writes it on every save, and works it out again when the parts it reads load).
class Canonical {
public:
    json operator()(const json& value, const std::string& key = "") {
        if (value.is_object()) {
            json out = json::object();
            for (auto it = value.begin(); it != value.end(); ++it)
                if (it.key() != "uid" && it.key() != "next_handle" && it.key() != "kept")
                    out[it.key()] = (*this)(it.value(), it.key());
            return out;
        }
        if (value.is_array()) {
            json out = json::array();
            for (const json& v : value)
                out.push_back(key == "sections" && v.is_number_integer() ? json(id(v.get<long long>()))
                                                                         : (*this)(v));
            return out;
        }
        if (key == "id" && value.is_number_integer()) return id(value.get<long long>());
        if (value.is_string()) return text(value.get<std::string>());
        return value;
    }

private:
    std::string id(long long n) {
        auto [it, fresh] = ids_.emplace(n, "#" + std::to_string(ids_.size()));
        return it->second;
    }
    std::string text(const std::string& s) {
        static const std::regex drafting_id("#([0-9]+)");
        std::smatch m;
        if (std::regex_match(s, m, drafting_id)) return id(std::stoll(m[1]));
        static const std::regex handle("[0-9a-f]{16}");
        if (std::regex_search(s, m, handle) && m.position(0) == 0) return canonical(handles_, s, "H");
        std::string out;
        auto at = s.cbegin();
        for (std::sregex_iterator i(s.begin(), s.end(), handle), end; i != end; ++i) {
            out.append(at, (*i)[0].first);
            out += canonical(parts_, (*i)[0].str(), "P");
            at = (*i)[0].second;
        }
        out.append(at, s.cend());
        return out;
    }
    static std::string canonical(std::map<std::string, std::string>& seen, const std::string& s,
                                 const char* tag) {
        auto [it, fresh] = seen.emplace(s, tag + std::to_string(seen.size()));
        return it->second;
    }
    std::map<long long, std::string> ids_;
    std::map<std::string, std::string> handles_, parts_;
};

// The first place where two JSON values differ ("" when they are equal).
std::string first_difference(const json& a, const json& b, const std::string& path) {
    if (a.type() != b.type()) return path + ": " + a.dump().substr(0, 120) + " <> " + b.dump().substr(0, 120);
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key())) return path + "/" + it.key() + ": only in the committed file";
            std::string d = first_difference(it.value(), b[it.key()], path + "/" + it.key());
            if (!d.empty()) return d;
        }
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!a.contains(it.key())) return path + "/" + it.key() + ": only in the generated file";
        return "";
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return path + ": " + std::to_string(a.size()) + " items <> " + std::to_string(b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            std::string d = first_difference(a[i], b[i], path + "/" + std::to_string(i));
            if (!d.empty()) return d;
        }
        return "";
    }
    return a == b ? "" : path + ": " + a.dump().substr(0, 120) + " <> " + b.dump().substr(0, 120);
}

// How a generated file differs from its committed copy ("" when it does not, ids aside).
std::string difference(const fs::path& committed, const fs::path& generated) {
    const std::string a = ortz::test::read_file(committed), b = ortz::test::read_file(generated);
    if (a == b) return "";
    if (generated.extension() != ".prt") return "the text differs";
    const json ja = json::parse(a, nullptr, false), jb = json::parse(b, nullptr, false);
    if (ja.is_discarded() || jb.is_discarded()) return "not a readable part file";
    return first_difference(Canonical()(ja), Canonical()(jb), "");
}

TEST(SamplesMatchGenerators, EveryCommittedSampleIsWhatItsGeneratorWritesNow) {
    const ortz::test::TempDir temp("samples");
    const fs::path source = ortz::test::source_dir() / "data", copy = temp / "data";
    fs::create_directories(copy);
    for (const char* tree : {"cavora", "stamvex"})
        ortz::test::copy_tree(source / tree, copy / tree);
    for (const char* generator : kGenerators) {
        const fs::path program = ortz::test::binary_dir() / "tools" / generator / generator;
        const std::string command = "'" + program.string() + "' '" + copy.string() + "' > '" +
                                    (temp / generator).string() + ".log' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0)
            << generator << " failed: " << ortz::test::read_file(temp / (std::string(generator) + ".log"));
    }
    std::vector<std::string> stale;
    for (const auto& entry : fs::recursive_directory_iterator(copy)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), copy);
        const fs::path committed = source / relative;
        if (!fs::exists(committed)) {
            stale.push_back(relative.string() + ": written by a generator, not committed");
            continue;
        }
        const std::string d = difference(committed, entry.path());
        if (!d.empty()) stale.push_back(relative.string() + ": " + d);
    }
    std::ostringstream list;
    for (const std::string& s : stale)
        list << "\n  " << s;
    EXPECT_TRUE(stale.empty()) << stale.size()
                               << " committed samples differ from what their generators write now (run the "
                                  "generator on data/ and commit the files it writes):"
                               << list.str();
}

} // namespace
