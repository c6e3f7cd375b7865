// layout_converter: converts authoring XML layouts to csb at build time.
//   layout_converter <in.xml> <out.csb> [<in.xml> <out.csb> ...]
// Exits non-zero, naming the file and the fault, when any layout is refused.
#include <cstdio>

#include "engine/layouts/LayoutXmlConverter.h"
#include "engine/layouts/all/AllLayoutReaders.h"

int main(int argc, char** argv) {
    if (argc < 3 || (argc - 1) % 2 != 0) {
        std::fprintf(stderr, "usage: layout_converter <in.xml> <out.csb> [<in.xml> <out.csb> ...]\n");
        return 2;
    }
    // The same readers as the application registers, so every node kind it loads converts.
    authoring::registerAllLayoutReaders();
    authoring::LayoutXmlConverter* converter = authoring::LayoutXmlConverter::getInstance();
    int status = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!converter->convertFile(argv[i], argv[i + 1])) {
            std::fprintf(stderr, "layout_converter: %s\n", converter->lastError().c_str());
            status = 1;
        }
    }
    return status;
}
