// Minimal array of fixed-stride items, for the geometry sources of the host stand-in.
//
// The OpenCASCADE 7.6 headers of this distribution include this header but do not ship it.
// Poly_ArrayOfNodes and Poly_ArrayOfUVNodes derive from it and are compiled into the shared
// OpenCASCADE libraries, so the data members must keep the layout those libraries were built with:
// the byte pointer, the stride, the size and the deletable flag, in that order. Memory is taken
// from and given back to OpenCASCADE's aligned allocator, as the libraries do.
#ifndef _NCollection_AliasedArray_HeaderFile
#define _NCollection_AliasedArray_HeaderFile

#include <NCollection_DefineAlloc.hxx>
#include <Standard.hxx>
#include <Standard_DimensionMismatch.hxx>
#include <Standard_OutOfMemory.hxx>
#include <Standard_OutOfRange.hxx>
#include <Standard_TypeMismatch.hxx>

#include <cstring>
#include <utility>

template <int MyAlignSize = 16> class NCollection_AliasedArray {
public:
    DEFINE_STANDARD_ALLOC

    // An empty array of items of the given stride.
    explicit NCollection_AliasedArray(Standard_Integer theStride)
        : myData(NULL), myStride(theStride), mySize(0), myDeletable(false) {
        if (theStride <= 0) {
            throw Standard_RangeError("NCollection_AliasedArray, stride should be positive");
        }
    }

    // An array of theLength items of the given stride.
    NCollection_AliasedArray(Standard_Integer theStride, Standard_Integer theLength)
        : myData(NULL), myStride(theStride), mySize(theLength), myDeletable(true) {
        if (theLength <= 0 || myStride <= 0) {
            throw Standard_RangeError("NCollection_AliasedArray, stride and length should be positive");
        }
        allocate();
    }

    // A copy of another array.
    NCollection_AliasedArray(const NCollection_AliasedArray& theOther)
        : myData(NULL), myStride(theOther.myStride), mySize(theOther.mySize), myDeletable(false) {
        if (mySize != 0) {
            myDeletable = true;
            allocate();
            Assign(theOther);
        }
    }

    // Takes over the memory of another array.
    NCollection_AliasedArray(NCollection_AliasedArray&& theOther) noexcept
        : myData(theOther.myData), myStride(theOther.myStride), mySize(theOther.mySize),
          myDeletable(theOther.myDeletable) {
        theOther.myDeletable = false;
    }

    // Wraps a C array of items without copying it.
    template <typename Type_t>
    NCollection_AliasedArray(const Type_t& theBegin, Standard_Integer theLength)
        : myData((Standard_Byte*)&theBegin), myStride((int)sizeof(Type_t)), mySize(theLength),
          myDeletable(false) {
        if (theLength <= 0) {
            throw Standard_RangeError("NCollection_AliasedArray, length should be positive");
        }
    }

    ~NCollection_AliasedArray() {
        if (myDeletable) {
            Standard::FreeAligned(myData);
        }
    }

    Standard_Integer Stride() const { return myStride; }
    Standard_Integer Size() const { return mySize; }
    Standard_Integer Length() const { return mySize; }
    Standard_Boolean IsEmpty() const { return mySize == 0; }
    Standard_Integer Lower() const { return 0; }
    Standard_Integer Upper() const { return mySize - 1; }
    Standard_Boolean IsDeletable() const { return myDeletable; }
    Standard_Boolean IsAllocated() const { return myDeletable; }
    Standard_Size SizeBytes() const { return size_t(myStride) * size_t(mySize); }

    // Copies the items of an array of the same length and stride.
    NCollection_AliasedArray& Assign(const NCollection_AliasedArray& theOther) {
        if (&theOther == this) {
            return *this;
        }
        if (myStride != theOther.myStride) {
            throw Standard_TypeMismatch("NCollection_AliasedArray::Assign(), arrays have different stride");
        }
        if (mySize != theOther.mySize) {
            throw Standard_DimensionMismatch(
                "NCollection_AliasedArray::Assign(), arrays have different size");
        }
        if (myData != NULL) {
            std::memcpy(myData, theOther.myData, SizeBytes());
        }
        return *this;
    }

    // Takes over the memory of another array, releasing this one's.
    NCollection_AliasedArray& Move(NCollection_AliasedArray& theOther) {
        if (&theOther == this) {
            return *this;
        }
        if (myDeletable) {
            Standard::FreeAligned(myData);
        }
        myStride = theOther.myStride;
        mySize = theOther.mySize;
        myDeletable = theOther.myDeletable;
        myData = theOther.myData;
        theOther.myDeletable = false;
        return *this;
    }

    NCollection_AliasedArray& operator=(const NCollection_AliasedArray& theOther) { return Assign(theOther); }
    NCollection_AliasedArray& operator=(NCollection_AliasedArray&& theOther) { return Move(theOther); }

    // Resizes the array, keeping the first items when theToCopyData is set.
    void Resize(Standard_Integer theLength, Standard_Boolean theToCopyData) {
        if (theLength <= 0) {
            throw Standard_RangeError("NCollection_AliasedArray::Resize, length should be positive");
        }
        if (mySize == theLength && myDeletable) {
            return;
        }
        Standard_Byte* anOldData = myData;
        const Standard_Integer anOldSize = mySize;
        const Standard_Boolean wasDeletable = myDeletable;
        mySize = theLength;
        myDeletable = true;
        allocate();
        if (theToCopyData && anOldData != NULL) {
            const Standard_Integer aCount = anOldSize < mySize ? anOldSize : mySize;
            std::memcpy(myData, anOldData, size_t(myStride) * size_t(aCount));
        }
        if (wasDeletable) {
            Standard::FreeAligned(anOldData);
        }
    }

    const Standard_Byte* value(Standard_Integer theIndex) const {
        Standard_OutOfRange_Raise_if(theIndex < 0 || theIndex >= mySize,
                                     "NCollection_AliasedArray::value(), out of range index");
        return myData + size_t(myStride) * size_t(theIndex);
    }

    Standard_Byte* changeValue(Standard_Integer theIndex) {
        Standard_OutOfRange_Raise_if(theIndex < 0 || theIndex >= mySize,
                                     "NCollection_AliasedArray::changeValue(), out of range index");
        return myData + size_t(myStride) * size_t(theIndex);
    }

    // The item at theIndex, seen as Type_t.
    template <typename Type_t> const Type_t& Value(Standard_Integer theIndex) const {
        return *reinterpret_cast<const Type_t*>(value(theIndex));
    }

    template <typename Type_t> void SetValue(Standard_Integer theIndex, const Type_t& theItem) {
        *reinterpret_cast<Type_t*>(changeValue(theIndex)) = theItem;
    }

    template <typename Type_t> Type_t& ChangeValue(Standard_Integer theIndex) {
        return *reinterpret_cast<Type_t*>(changeValue(theIndex));
    }

    template <typename Type_t> const Type_t& First() const { return Value<Type_t>(0); }
    template <typename Type_t> const Type_t& Last() const { return Value<Type_t>(mySize - 1); }

protected:
    void allocate() {
        myData = (Standard_Byte*)Standard::AllocateAligned(SizeBytes(), MyAlignSize);
        if (myData == NULL) {
            throw Standard_OutOfMemory("NCollection_AliasedArray, allocation failed");
        }
    }

    Standard_Byte* myData;
    Standard_Integer myStride;
    Standard_Integer mySize;
    Standard_Boolean myDeletable;
};

#endif // _NCollection_AliasedArray_HeaderFile
