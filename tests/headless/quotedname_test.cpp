/*
 * Checks QuotedName against a table of names and the text to be shown for each. Printable names,
 * valid UTF-8 included, come back unchanged, even with spaces, quotes or a dollar sign in them.
 * One control character or byte that is not valid UTF-8 makes the whole name quoted.
 */
#include "platform/quotedname.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QuotedName, ControlCharactersAreQuotedAsTheShellReadsThem) {
  // clang-format off
  const struct {
    std::string name;
    // Plain stretches stand in '...' and the escaped bytes in $'...', as a letter escape or three
    // octal digits: 0x9B is 2*64 + 3*8 + 3, so \233. C2 9B is valid UTF-8 but encodes a control
    // character, so both its bytes are escaped.
    std::string shown;
  } cases[] = {
    {"aloe_L.tga",                    "aloe_L.tga"                   },
    {"-n 'quoted' \"too\" \\ $HOME", "-n 'quoted' \"too\" \\ $HOME"},
    {"caf\xC3\xA9 \xE7\xAB\x8B \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE7\xAB\x8B \xF0\x9F\x98\x80"},
    {"",                              ""                             },
    {"a\033]2;owned\007b",            "'a'$'\\033'']2;owned'$'\\a''b'"},
    {"a\033b",                        "'a'$'\\033''b'"               },
    {"\033[2J",                       "$'\\033''[2J'"                },
    {"tab\there\n",                   "'tab'$'\\t''here'$'\\n'"      },
    {"\x7F",                          "$'\\177'"                     },
    {"\x01\x1F",                      "$'\\001\\037'"                },
    {"it's\n",                        "'it'\\''s'$'\\n'"             },
    {"'\r",                           "\\'$'\\r'"                    },
    {"x\x9By",                        "'x'$'\\233''y'"               },
    {"\xC2\x9B" "1m",                 "$'\\302\\233''1m'"            },
    {"\xC2\xA0nbsp\n",                "'\xC2\xA0nbsp'$'\\n'"         },
    {"over\xC0\xAFlong",              "'over'$'\\300\\257''long'"    },
    {"surrogate\xED\xA0\x80",         "'surrogate'$'\\355\\240\\200'"},
    {"cut\xE7\xAB",                   "'cut'$'\\347\\253'"           },
    {"big\xF4\x90\x80\x80",           "'big'$'\\364\\220\\200\\200'" },
  };
  // clang-format on
  for (const auto &c : cases)
    EXPECT_EQ(QuotedName(c.name), c.shown) << c.shown;
}

} // namespace
