// Conversions between zel's value types and Python objects that every binding
// source shares: enumerations as enum.IntEnum classes, Area as a tuple of two
// (x, y) tuples, and 64-bit masks (std::bitset<64>) as Python ints. Include it
// before anything that names these types in a binding.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <utility>

#include <pybind11/pybind11.h>

#include <zel/zel.h>

namespace zelpy {

namespace py = pybind11;

/// The Python enum class standing for E, created by registerEnums(); holds a
/// reference for the life of the process (the classes are never torn down).
template <typename E>
struct EnumClass {
    static inline PyObject* cls = nullptr;
};

/// Python-side name of each enumeration, for signatures in docstrings.
template <typename E>
struct EnumName;
#define ZELPY_ENUM_NAME(type, text)                                  \
    template <>                                                      \
    struct EnumName<type> {                                          \
        static constexpr auto name = py::detail::const_name(text);   \
    }
ZELPY_ENUM_NAME(ZEL::ErrorStatus, "ErrorStatus");
ZELPY_ENUM_NAME(ZEL::MapStrategy, "MapStrategy");
ZELPY_ENUM_NAME(ZEL::BBoxStrategy, "BBoxStrategy");
ZELPY_ENUM_NAME(ZEL::CellSize, "CellSize");
ZELPY_ENUM_NAME(ZEL::NestCorner, "NestCorner");
ZELPY_ENUM_NAME(ZEL::NestDirection, "NestDirection");
ZELPY_ENUM_NAME(ZEL::MaskStrategy, "MaskStrategy");
ZELPY_ENUM_NAME(ZEL::CircularCheckTolarance, "CircularCheckTolarance");
ZELPY_ENUM_NAME(ZEL::CircularCheckLogic, "CircularCheckLogic");
ZELPY_ENUM_NAME(ZEL::CellmapUtils::CircularStructuralElementType, "CellmapUtils.CircularStructuralElementType");
#undef ZELPY_ENUM_NAME

/// Creates the enum.IntEnum classes and adds them to the module (the nested
/// CircularStructuralElementType is attached to CellmapUtils by the caller).
void registerEnums(py::module_& m);
/// Creates CellmapUtils.CircularStructuralElementType on the bound class.
void registerNestedEnums(py::object& cellmapUtils);

/// A plain Python int (not bool) in [0, max], read into value.
bool loadUnsigned(py::handle src, std::uint64_t max, std::uint64_t& value);

}  // namespace zelpy

namespace pybind11::detail {

/// Members of the Python enum load without conversion; in the conversion
/// pass any int in the 32-bit range does too, because the library gives
/// unnamed values a meaning (MapStrategy 7 rounds like Ceil, MaskStrategy 0
/// is refused). Values without a member come back as plain ints.
template <typename E>
struct zel_enum_caster {
    using Underlying = std::underlying_type_t<E>;
    E value{};
    static constexpr auto name = zelpy::EnumName<E>::name;

    bool load(handle src, bool convert) {
        PyObject* cls = zelpy::EnumClass<E>::cls;
        std::uint64_t v = 0;
        if (cls != nullptr && PyObject_IsInstance(src.ptr(), cls) == 1) {
            if (!zelpy::loadUnsigned(src, 0xFFFFFFFFu, v)) return false;
        } else if (!convert || !zelpy::loadUnsigned(src, 0xFFFFFFFFu, v)) {
            return false;
        }
        value = static_cast<E>(static_cast<Underlying>(v));
        return true;
    }

    static handle cast(E v, return_value_policy, handle) {
        object number = int_(static_cast<std::uint64_t>(static_cast<Underlying>(v)));
        PyObject* cls = zelpy::EnumClass<E>::cls;
        if (cls == nullptr) return number.release();
        object members = reinterpret_borrow<object>(cls).attr("_value2member_map_");
        PyObject* member = PyDict_GetItem(members.ptr(), number.ptr());  // borrowed
        if (member == nullptr) return number.release();
        return handle(member).inc_ref();
    }

    template <typename T>
    using cast_op_type = pybind11::detail::cast_op_type<T>;
    operator E&() { return value; }
    operator E*() { return &value; }
};

#define ZELPY_ENUM_CASTER(type) \
    template <>                 \
    struct type_caster<type> : zel_enum_caster<type> {}
ZELPY_ENUM_CASTER(ZEL::ErrorStatus);
ZELPY_ENUM_CASTER(ZEL::MapStrategy);
ZELPY_ENUM_CASTER(ZEL::BBoxStrategy);
ZELPY_ENUM_CASTER(ZEL::CellSize);
ZELPY_ENUM_CASTER(ZEL::NestCorner);
ZELPY_ENUM_CASTER(ZEL::NestDirection);
ZELPY_ENUM_CASTER(ZEL::MaskStrategy);
ZELPY_ENUM_CASTER(ZEL::CircularCheckTolarance);
ZELPY_ENUM_CASTER(ZEL::CircularCheckLogic);
ZELPY_ENUM_CASTER(ZEL::CellmapUtils::CircularStructuralElementType);
#undef ZELPY_ENUM_CASTER

/// Area <-> ((x0, y0), (x1, y1)); any sequence of two pairs loads.
template <>
struct type_caster<ZEL::Area> {
    PYBIND11_TYPE_CASTER(ZEL::Area, const_name("tuple[tuple[float, float], tuple[float, float]]"));

    bool load(handle src, bool convert) {
        if (!isinstance<sequence>(src) || isinstance<str>(src)) return false;
        auto corners = reinterpret_borrow<sequence>(src);
        if (corners.size() != 2) return false;
        for (std::size_t k = 0; k < 2; ++k) {
            make_caster<ZEL::Point2> corner;
            if (!corner.load(corners[k], convert)) return false;
            value[k] = cast_op<ZEL::Point2>(corner);
        }
        return true;
    }

    static handle cast(const ZEL::Area& area, return_value_policy, handle) {
        return pybind11::make_tuple(pybind11::make_tuple(area[0].first, area[0].second),
                                    pybind11::make_tuple(area[1].first, area[1].second))
            .release();
    }
};

/// std::bitset<64> <-> a Python int in [0, 2^64): masks read as numbers.
template <>
struct type_caster<std::bitset<64>> {
    PYBIND11_TYPE_CASTER(std::bitset<64>, const_name("int"));

    bool load(handle src, bool) {
        std::uint64_t v = 0;
        if (!zelpy::loadUnsigned(src, ~std::uint64_t{0}, v)) return false;
        value = std::bitset<64>(v);
        return true;
    }

    static handle cast(const std::bitset<64>& bits, return_value_policy, handle) {
        return PyLong_FromUnsignedLongLong(bits.to_ullong());
    }
};

}  // namespace pybind11::detail
