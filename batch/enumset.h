#ifndef BATCH_ENUMSET_H
#define BATCH_ENUMSET_H

#include <cstdint>
#include <initializer_list>

// A set of an enumeration's values (each below 32), one bit each.
template <typename Enum> class EnumSet {
public:
  constexpr EnumSet(std::initializer_list<Enum> values) {
    for (const Enum value : values)
      bits |= Bit(value);
  }
  // Every value, those the enumeration gains later too.
  static constexpr EnumSet Every() {
    EnumSet every{};
    every.bits = ~std::uint32_t{0};
    return every;
  }

  // The set without `value`.
  constexpr EnumSet Without(Enum value) const {
    EnumSet rest = *this;
    rest.bits &= ~Bit(value);
    return rest;
  }

  constexpr bool Has(Enum value) const { return (bits & Bit(value)) != 0; }

private:
  static constexpr std::uint32_t Bit(Enum value) {
    return std::uint32_t{1} << static_cast<unsigned>(value);
  }

  std::uint32_t bits = 0;
};

#endif
