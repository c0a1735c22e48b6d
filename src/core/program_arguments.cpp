/*
 * Decodes exactly argc entries, so argv's terminating null pointer is never touched.
 */
#include "core/program_arguments.h"

namespace vemo {

QStringList programArguments(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

}  // namespace vemo
