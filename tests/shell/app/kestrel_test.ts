<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutBox</name>
    <message>
        <source>Usage: %1 [options]
</source>
        <translation>Aufruf: %1 [Optionen]
</translation>
    </message>
</context>
</TS>
