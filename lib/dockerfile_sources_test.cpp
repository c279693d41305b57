/*
 * Checks recipe_sources on one recipe holding each case: a commented-out COPY, a lower-case
 * keyword with a flag, an ADD URL, COPY --from, the JSON form with a space in a name, and a
 * continued instruction ending in CRLF.
 */
#include "lib/dockerfile_sources.h"

#include <gtest/gtest.h>

TEST(RecipeSources, CopyAndAddSourcesWithTheirLines) {
  const std::string recipe =
      "FROM debian:12\n"
      "# COPY not-this /x\n"
      "COPY app.sh /app/\n"
      "copy --chown=1:1 a b /dest/\n"
      "ADD https://example.org/x.tgz /x\n"
      "COPY --from=build /out /out\n"
      "ADD [\"data dir\", \"../up\", \"/data/\"]\n"
      "COPY \\\n"
      "   cont.txt \\\n"
      "   /c/\r\n"
      "RUN echo COPY x /y\n";
  std::vector<RECIPE_SOURCE> found = recipe_sources(recipe);
  std::vector<std::string> seen;
  for (const auto& s : found) seen.push_back(std::to_string(s.line) + " " + s.instruction + " " + s.source);
  // The continued COPY is reported at the line it begins on, and the COPY inside the RUN yields
  // nothing.
  EXPECT_EQ(seen, (std::vector<std::string>{"3 COPY app.sh", "4 COPY a", "4 COPY b", "7 ADD data dir", "7 ADD ../up",
                                            "8 COPY cont.txt"}));
}
