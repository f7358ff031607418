// The one source of the target that builds the tests' shared precompiled
// header: the header is all it is for.
