// The host's journalled object layer: a thin C++ layer over the same model as the C calls.
// Collections are fetched from the session by class name ("PartCollection",
// "Assemblies.ComponentAssembly", and those other areas register, e.g. "ExpressionCollection");
// objects wrap tags; builders commit and are destroyed. Every failure throws qx::HostError with
// the host code; a test makes any journalled call fail through QX_TEST_fail_call with the call's
// name ("PartCollection.SetWork" ...).
#pragma once

#include "qx/core_types.h"

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qx {

// The host's error type, carrying a host code and the call that raised it.
class HostError : public std::exception {
public:
    explicit HostError(int code, std::string source = {});
    int Code() const noexcept { return code_; }
    const std::string& Source() const noexcept { return source_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    int code_;
    std::string source_;
    std::string text_;
};

// Throws HostError(code, source) when code is not 0.
void ThrowIfError(int code, const char* source);
// The journalled form of QX_CHECK_FAIL: throws the failure a test armed for `call`.
void JournalCheck(const char* call);

// An object of the model seen through the journalled layer.
class TaggedObject {
public:
    explicit TaggedObject(tag_t tag) : tag_(tag) {}
    virtual ~TaggedObject() = default;
    tag_t Tag() const { return tag_; }

    void SetUserAttribute(const std::string& title, const std::string& value);
    void SetUserAttribute(const std::string& title, int value);
    // Whether an attribute of that title and type code (6 any) is there.
    bool HasUserAttribute(const std::string& title, int type) const;
    // The string value; throws when there is no string attribute of that title.
    std::string GetStringUserAttribute(const std::string& title) const;
    int GetIntegerUserAttribute(const std::string& title) const;
    // Removes the attribute of that title when its type matches (type codes of attributes.h).
    void DeleteUserAttribute(int type, const std::string& title);

private:
    tag_t tag_;
};

class Part : public TaggedObject {
public:
    using TaggedObject::TaggedObject;
    std::string FullPath() const;
    int Units() const;
    void Save();
    void SaveAs(const std::string& file);
};

// What loading parts left unloaded; Dispose frees it.
class PartLoadStatus {
public:
    int NumberUnloadedParts() const { return int(names_.size()); }
    std::string GetPartName(int index) const { return names_.at(size_t(index)); }
    int GetStatus(int index) const { return codes_.at(size_t(index)); }
    void Dispose() { delete this; }

    // Host side: made by the collections, which add each part left unloaded.
    PartLoadStatus() = default;
    void Add(const std::string& name, int code) {
        names_.push_back(name);
        codes_.push_back(code);
    }

private:
    ~PartLoadStatus() = default;
    std::vector<std::string> names_;
    std::vector<int> codes_;
};

class JournalCollection {
public:
    virtual ~JournalCollection() = default;
    virtual std::string ClassName() const = 0;
};

// "PartCollection": work and displayed part, finding and opening parts.
class PartCollection : public JournalCollection {
public:
    std::string ClassName() const override { return "PartCollection"; }
    Part* Work();    // nullptr when none
    Part* Display(); // nullptr when none
    void SetWork(Part* part);
    // Makes the part the displayed (and work) part; the status is to be disposed.
    PartLoadStatus* SetDisplay(Part* part, bool close_others, bool keep_work);
    // The loaded part of a name; throws (QX_ERR_not_found) when none is loaded.
    Part* FindObject(const std::string& name);
    Part* Open(const std::string& file, PartLoadStatus** status);
};

// "Assemblies.ComponentAssembly": components of a part, added under a part occurrence or part.
class ComponentAssembly : public JournalCollection {
public:
    std::string ClassName() const override { return "Assemblies.ComponentAssembly"; }
    // Adds a component under `parent` (a part or a part occurrence); gives the new part
    // occurrence (or the instance when the parent has no occurrence tree yet).
    tag_t AddComponent(tag_t parent, const std::string& file, const std::string& refset,
                       const std::string& name, const double origin[3], const double axes[6], int layer,
                       PartLoadStatus** status);
    void RemoveComponent(tag_t component);
    void ReplaceReferenceSet(tag_t component, const std::string& refset);
};

// A builder of the journalled layer: Commit makes its object, Destroy ends it.
class Builder {
public:
    virtual ~Builder() = default;
    virtual tag_t Commit() = 0;
    void Destroy() { delete this; }
};

using CollectionFactory = std::function<std::unique_ptr<JournalCollection>()>;
// Registers a collection class by name (from a static registrar in the area's file).
void RegisterCollection(const std::string& class_name, CollectionFactory make);

class Session {
public:
    static Session* GetSession();
    // The collection of a class name; throws HostError (QX_ERR_not_found) for an unknown name.
    JournalCollection* GetCollection(const std::string& class_name);
    template <class T> T* Collection(const std::string& class_name) {
        return dynamic_cast<T*>(GetCollection(class_name));
    }
    // The journalled object of a part's tag (the same object for the same tag).
    Part* PartOf(tag_t part);

private:
    std::map<std::string, std::unique_ptr<JournalCollection>> collections_;
    std::map<tag_t, std::unique_ptr<Part>> parts_;
};

} // namespace qx
