# The lines of the sample address file HOME.ADD (made with make_library --address).
set(HOME_NAME "Tessivo Developers")
set(HOME_STREET "12 Station Road")
set(HOME_CITY "Springfield, IL 62701")
