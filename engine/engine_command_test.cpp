// Engine commands as words, and how they are shown to the engine shell.
#include "engine/engine_command.h"

#include <gtest/gtest.h>

#include "engine/engine_dialect.h"

// Each text is rendered twice: as a plain word, quoted only when it holds a character the shell
// would read, and as a word shown in double quotes. The quoted form falls back to single quotes
// when the text holds one of `$(`, a backtick, `"`, `\`, `$HOME`, a line end or `!`, as the cases
// show. A single quote inside a plain word closes the quote, adds an escaped quote and reopens it:
// it's becomes 'it'\''s'. An empty text still renders as a word: '' or "".
TEST(EngineCommand, ValuesAreQuotedOnlyWhereTheShellWouldReadThem) {
  struct {
    std::string text;
    std::string plain;   // as a plain word
    std::string quoted;  // as a word shown in double quotes
  } cases[] = {
      {"/a:/b:ro", "/a:/b:ro", "\"/a:/b:ro\""},
      {"80:80", "80:80", "\"80:80\""},
      {"/my dir:/b", "'/my dir:/b'", "\"/my dir:/b\""},
      {"it's", "'it'\\''s'", "\"it's\""},
      {"$(id)", "'$(id)'", "'$(id)'"},
      {"`id`", "'`id`'", "'`id`'"},
      {"a\"b", "'a\"b'", "'a\"b'"},
      {"c\\d", "'c\\d'", "'c\\d'"},
      {"name=^x$", "'name=^x$'", "\"name=^x$\""},
      {"$HOME", "'$HOME'", "'$HOME'"},
      {"a;b&c|d", "'a;b&c|d'", "\"a;b&c|d\""},
      {"line\nend", "'line\nend'", "'line\nend'"},
      {"wow!", "'wow!'", "'wow!'"},
      {"~", "'~'", "\"~\""},
      {"", "''", "\"\""},
  };
  for (const auto& c : cases) {
    // The text is streamed after each failure so the failing case is named.
    EXPECT_EQ(render_posix(EngineCommand{}.add(c.text)), c.plain) << c.text;
    EXPECT_EQ(render_posix(EngineCommand{}.add_quoted(c.text)), c.quoted) << c.text;
  }
}

TEST(EngineCommand, TheSlotDirectoryIsTheShellsOwnOrGivenWithoutOne) {
  // A mount built from parts: the slot's directory, then quoted and plain pieces joined into one
  // word.
  CommandWord plain_mount{{{WordPart::slot_dir, ""}, {WordPart::quoted, "/x/"}, {WordPart::plain, ":"},
                           {WordPart::quoted, "/app"}}};
  CommandWord odd_mount{{{WordPart::slot_dir, ""}, {WordPart::quoted, "/$(id)/"}}};
  EngineCommand command;
  command.add("-v").add_word(plain_mount).add_word(odd_mount);
  // For the shell, the slot directory renders as "$PWD" in double quotes, and each part keeps its
  // own quoting. So /$(id)/ stays in single quotes right after it, and the shell never expands it.
  EXPECT_EQ(render_posix(command), "-v \"$PWD/x/\":\"/app\" \"$PWD\"'/$(id)/'");
  // Without a function the slot is "." and the parts are joined bare, with no quoting, as a
  // program started without a shell gets them.
  EXPECT_EQ(command.arguments(), (std::vector<std::string>{"-v", "./x/:/app", "./$(id)/"}));
  auto in_slot = [](const std::string& below) { return "C:\\slots\\3" + below; };
  // The function receives the part of the word below the slot. Its result replaces the slot part,
  // and the rest of the word follows unchanged.
  EXPECT_EQ(command.arguments(in_slot), (std::vector<std::string>{"-v", "C:\\slots\\3/x/:/app", "C:\\slots\\3/$(id)/"}));
}

// Mounts from job.toml whose source lies in the job's directory reach every
// engine as the slot's absolute path (a relative one is a volume's name to
// older clients); their odd characters stay inside their word.
TEST(EngineDialect, MountsFromTheJobsDirectoryBecomeAbsolute) {
  CreateRequest wanted;
  wanted.container = "c";
  wanted.image = "i";
  wanted.workdir = "/app";
  // ".", "./x" and "../up" all lie below the job's directory and gain the slot prefix. "/abs" is
  // already absolute and passes through as a plain word. The workdir adds a mount of the slot
  // itself before these.
  wanted.mounts = {"./ref:/ref:ro", ".:/job", "./a'b\"c $(id):/x", "/abs:/abs", "../up:/up"};
  EngineCommand command = engine_dialect(ENGINE_DOCKER).create(wanted);
  // The odd characters of "./a'b\"c $(id)" end up inside one single-quoted word after "$PWD", so
  // they can't split the word or run anything.
  EXPECT_EQ(render_posix(command),
            "create --name c -v \"$PWD/\":\"/app\" -v \"$PWD/ref\":\"/ref:ro\" -v \"$PWD/\":\"/job\" "
            "-v \"$PWD\"'/a'\\''b\"c $(id)':\"/x\" -v /abs:/abs -v \"$PWD/../up\":\"/up\" i");
  auto in_slot = [](const std::string& below) { return "/slot" + below; };
  std::vector<std::string> words = command.arguments(in_slot);
  // The indices count create, --name, c, then a "-v" and its value for each mount. The workdir
  // mount is at 4, ./ref at 6, . at 8, the odd one at 10 and /abs at 12.
  EXPECT_EQ(words[6], "/slot/ref:/ref:ro");
  EXPECT_EQ(words[8], "/slot/:/job");
  EXPECT_EQ(words[10], "/slot/a'b\"c $(id):/x");
  EXPECT_EQ(words[12], "/abs:/abs");
}

TEST(EngineCommand, NulBytesAreFound) {
  EXPECT_FALSE(EngineCommand({"a", "b"}).has_nul());
  // The length 3 is given so that the NUL stays in the string; a plain literal would end at it.
  EXPECT_TRUE(EngineCommand({"a", std::string("b\0c", 3)}).has_nul());
}

TEST(EngineDialect, CommandsOfEachEngine) {
  struct {
    ENGINE_TYPE engine;
    std::string state, poll, stats;
  } cases[] = {
      {ENGINE_DOCKER, "ps --all --filter \"name=^c$\" --format \"{{.Names}}|{{.Status}}\"",
       "ps --all -f \"name=^c$\" --format \"{{.Names}}|{{.Status}}\"", "stats --no-stream --format \"{{.CPUPerc}} {{.MemUsage}}\" c"},
      {ENGINE_PODMAN, "ps --all --filter \"name=^c$\" --format \"{{.Names}}|{{.Status}}\"",
       "ps --all -f \"name=^c$\" --format \"{{.Names}}|{{.Status}}\"", "stats --no-stream --format \"{{.CPUPerc}} {{.MemUsage}} {{.CPUNano}}\" c"},
      {ENGINE_WSLC, "ps --all --filter \"name=c\" --format json", "ps --all --filter \"name=c\" --format json",
       "stats --format json c"},
  };
  for (const auto& c : cases) {
    const EngineDialect& dialect = engine_dialect(c.engine);
    EXPECT_EQ(dialect.type(), c.engine);
    EXPECT_EQ(render_posix(dialect.state_query("c")), c.state) << c.engine;
    EXPECT_EQ(render_posix(dialect.poll_query("c")), c.poll) << c.engine;
    EXPECT_EQ(render_posix(dialect.stats_query("c")), c.stats) << c.engine;
    // These commands are the same for every engine.
    EXPECT_EQ(render_posix(dialect.container_op("pause", "c")), "pause c");
    EXPECT_EQ(render_posix(dialect.logs("c")), "logs c");
    EXPECT_EQ(render_posix(dialect.container_rm("c")), "container rm c");
    EXPECT_EQ(render_posix(dialect.image_rm("i")), "image rm i");
  }
  // A type number outside the engines tested above gets Docker's dialect.
  EXPECT_EQ(engine_dialect(7).type(), ENGINE_DOCKER);
}

TEST(EngineDialect, WhatAnInterruptedBuildLeft) {
  const EngineDialect& podman = engine_dialect(ENGINE_PODMAN);
  EngineCommand command;
  // Only Podman answers this query; --external also lists containers made outside Podman itself,
  // such as a builder's.
  ASSERT_TRUE(podman.build_containers_query(command));
  EXPECT_EQ(render_posix(command), "ps --all --external --format \"{{.ID}}|{{.Names}}|{{.Status}}\"");
  EXPECT_FALSE(engine_dialect(ENGINE_DOCKER).build_containers_query(command));
  EXPECT_FALSE(engine_dialect(ENGINE_WSLC).dangling_images_query(command));
  ASSERT_TRUE(podman.dangling_images_query(command));
  EXPECT_EQ(render_posix(command), "images --all --quiet --filter dangling=true");
  // Only a builder's working container in storage, never a job's container,
  // and only IDs that are IDs reach a removal.
  std::vector<std::string> ids;
  // A row is kept only when it has bars, its status is "Storage", its ID is hex and its name is
  // "working-container", with a hex prefix and dash or a numeric suffix. So "-x", a running job's
  // container and the "rm -rf" row are all dropped.
  for (const auto& c : podman.read_build_containers({"449c0757578e|working-container|Storage\n",
                                                     "97845a553d5b|97803b3bee83-working-container|Storage\r\n",
                                                     "d3298fb257de|working-container-1|Storage\n",
                                                     "e3298fb257de|working-container-x|Storage\n",
                                                     "abc123|corvo__p__r_0|Up 2 seconds\n",
                                                     "def456|working-container|Up 1 second\n",
                                                     "x; rm -rf /|working-container|Storage\n", "no bars\n"})) {
    ids.push_back(c.id + " " + c.name);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"449c0757578e working-container",
                                           "97845a553d5b 97803b3bee83-working-container",
                                           "d3298fb257de working-container-1"}));
  // Only nonempty lowercase hex survives; "sha256:abc" and "ABCDEF" are dropped, and the trailing
  // "\r\n" of "0a1b" is trimmed.
  EXPECT_EQ(podman.read_ids({"97803b3bee83\n", "\n", "sha256:abc\n", "ABCDEF\n", "0a1b\r\n"}),
            (std::vector<std::string>{"97803b3bee83", "0a1b"}));
}

TEST(EngineDialect, WhetherTheContainerRanOutOfMemory) {
  using Answer = EngineDialect::Answer;
  const EngineDialect& docker = engine_dialect(ENGINE_DOCKER);
  EngineCommand command;
  ASSERT_TRUE(docker.out_of_memory_query("c", command));
  EXPECT_EQ(render_posix(command), "inspect --format '{{.State.OOMKilled}}' c");
  // WSLC has no such query, so the caller can't learn whether memory ran out.
  EXPECT_FALSE(engine_dialect(ENGINE_WSLC).out_of_memory_query("c", command));
  struct Case {
    std::vector<std::string> lines;
    Answer answer;
  };
  // The answer is yes or no only for a single line reading exactly "true" or "false" once its line
  // end is trimmed. Case matters, and an empty reply, a blank line, two lines or an error message
  // all give unknown.
  for (const Case& c : std::vector<Case>{{{"true\n"}, Answer::yes},
                                          {{"false\r\n"}, Answer::no},
                                          {{"false"}, Answer::no},
                                          {{}, Answer::unknown},
                                          {{"\n"}, Answer::unknown},
                                          {{"False\n"}, Answer::unknown},
                                          {{"false\n", "true\n"}, Answer::unknown},
                                          {{"Error: no such container c\n"}, Answer::unknown}}) {
    EXPECT_EQ(docker.read_out_of_memory(c.lines), c.answer) << ::testing::PrintToString(c.lines);
  }
}

// The image query's reply is read column by column: repository and tag
// exactly, with the registry an engine shows before a short name.
TEST(EngineDialect, AnImageIsListedByItsRepositoryAndTag) {
  const std::vector<std::string> podman_lines = {
      "REPOSITORY                 TAG         IMAGE ID      CREATED       SIZE\n",
      "localhost/app              1.2         5ee308b5a7ce  2 hours ago   2.13 MB\n",
      "localhost/corvo__p__wu     latest      1bef47ad309f  1 minute ago  2.13 MB\n",
      "docker.io/library/ubuntu   22.04       0123456789ab  2 weeks ago   77 MB\n"};
  const std::vector<std::string> docker_lines = {
      "REPOSITORY     TAG       IMAGE ID       CREATED        SIZE\n",
      "app            1.2       5ee308b5a7ce   2 hours ago    2.13MB\n",
      "corvo__p__wu   latest    1bef47ad309f   1 minute ago   2.13MB\n",
      "ubuntu         22.04     0123456789ab   2 weeks ago    77MB\n",
      "<none>         <none>    0a1b2c3d4e5f   3 weeks ago    1MB\n"};
  struct Case {
    const char* image;
    bool listed;
  };
  for (const auto* lines : {&podman_lines, &docker_lines}) {
    for (const Case& c : std::vector<Case>{{"corvo__p__wu", true},
                                           {"app:1.2", true},
                                           {"localhost/app:1.2", lines == &podman_lines},
                                           {"app", false},        // no "latest" of it
                                           {"app:1", false},      // the tag exactly
                                           {"ap:1.2", false},     // the repository exactly
                                           {"corvo__p", false},   // not a prefix
                                           {"ubuntu:22.04", true},
                                           {"docker.io/library/ubuntu:22.04", lines == &podman_lines},
                                           {"<none>", false}}) {
      // Reading the image list doesn't depend on the engine: all three dialects give the same
      // answer for both lists.
      for (int type : {ENGINE_DOCKER, ENGINE_PODMAN, ENGINE_WSLC}) {
        EXPECT_EQ(engine_dialect(type).image_listed(*lines, c.image), c.listed)
            << c.image << (lines == &podman_lines ? " (Podman's list)" : " (Docker's list)") << " type " << type;
      }
    }
  }
}
