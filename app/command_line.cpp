#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

QString StartFileFromCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Edit the colour palettes inside SNES ROM images."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("FILE"), QStringLiteral("The ROM image to open. Further files are ignored."),
        QStringLiteral("[FILE]"));
    parser.process(arguments);
    return parser.positionalArguments().value(0);
}
