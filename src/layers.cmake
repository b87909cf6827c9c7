# The layers under the shell. Each is a folder of src/ built as its own
# library, torvex_<layer>, and sees the headers of the layers it names here
# and of no other: its include root is a folder of the build tree that holds
# nothing but a link named after the layer, so "bulletml/runner.h" is found
# by whoever links torvex_bulletml, and "game.h" or "cpu/cpuinfo.h" is not.
# Only the shell, torvex_core, sees src/ itself. A layer names every layer
# it sees, also those it reaches through another, so that this table reads
# as what each may include; USES names the outside libraries it links.
#
# docs/architecture.md draws this table and tests/docs holds it to this file;
# tests/layers compiles, for every layer, an include of each layer it does
# not name and of the shell, and passes only when the compiler refuses it.

#            layer     the layers it sees    outside libraries
torvex_layer(util                            USES Boost::headers)
torvex_layer(platform  SEES util)
torvex_layer(bulletml  SEES util             USES PkgConfig::TINYXML)
torvex_layer(input     SEES util             USES SDL::SDL)
torvex_layer(cpu       SEES util input)
torvex_layer(media     SEES util             USES SDL::SDL)
torvex_layer(catalogue SEES util platform bulletml media)
torvex_layer(world     SEES util platform bulletml input cpu media catalogue USES Lua51::Lua51)
torvex_layer(stores    SEES util platform bulletml input cpu media catalogue world)
torvex_layer(select    SEES util platform bulletml input cpu media catalogue world stores)
