# A fresh copy of the built data tree for a script that writes into the library.
file(REMOVE_RECURSE ${TARGET})
file(COPY ${SOURCE}/ DESTINATION ${TARGET})
