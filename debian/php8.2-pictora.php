mod debian/pictora.ini
